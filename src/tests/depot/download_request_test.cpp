/*
 * Compares the complete argument list of three requests, so a missing, extra or misplaced argument
 * fails.
 */
#include "depot/download_request.h"

#include "gtest/gtest.h"

namespace orvik::depot {
namespace {

using Args = std::vector<std::string>;

gd::CatalogEntry entry(gd::GdPlatform platform, std::uint64_t manifest) {
  gd::CatalogEntry e;
  e.version = *gd::GdVersion::from_str("2.206");
  e.platform = platform;
  e.manifest = gd::ManifestId{manifest};
  return e;
}

TEST(DownloadRequest, ArgumentsInTheToolsOrder) {
  // The flags are remember the password, sign in by QR and list only, in that order.
  DownloadRequest qr{entry(gd::GdPlatform::Windows, 123), "D", "ann", true, true, false};
  // With a QR sign-in no user name is ever passed.
  EXPECT_EQ(qr.to_arguments(), (Args{"-app", "322170", "-depot", "322171", "-manifest", "123",
                                     "-os", "windows", "-dir", "D", "-qr", "-remember-password"}));

  // The platform picks the depot as well as the -os value, and manifest 0 is still passed.
  DownloadRequest listing{
      entry(gd::GdPlatform::MacOs, 0), "/i/download-temp", "ann", true, false, true};
  EXPECT_EQ(listing.to_arguments(),
            (Args{"-app", "322170", "-depot", "322172", "-manifest", "0", "-os", "macos", "-dir",
                  "/i/download-temp", "-username", "ann", "-manifest-only", "-remember-password"}));

  // The largest 64-bit manifest keeps all its digits, and a folder byte that isn't UTF-8 passes
  // unchanged. Without a user name or flags, nothing follows -dir.
  DownloadRequest bare{
      entry(gd::GdPlatform::Windows, 18446744073709551615u), "/a b/\xff", {}, false, false, false};
  EXPECT_EQ(bare.to_arguments(),
            (Args{"-app", "322170", "-depot", "322171", "-manifest", "18446744073709551615", "-os",
                  "windows", "-dir", "/a b/\xff"}));
}

}  // namespace
}  // namespace orvik::depot
