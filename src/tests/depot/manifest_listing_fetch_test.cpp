#include "depot/manifest_listing_fetch.h"

#include <chrono>
#include <thread>

#include "test_support/temp_dir.h"
#include "depot_stand_in.h"
#include "gtest/gtest.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The doubled backslashes leave a literal \n in the string, which the shell's printf turns into
// line breaks. The text is used as a printf format, so a percent sign in it would be taken as a
// conversion.
constexpr const char* kListing =
    "Content Manifest for Depot 322171\\n\\n"
    "          Size Chunks File SHA                                 Flags Name\\n"
    "           10      1 aaaa                                         0 GeometryDash.exe\\n"
    "            0      0 0000                                        40 Resources\\n";

class ListingRun : public ::testing::Test {
 protected:
  // Manifest 77 here is what the file name manifest_322171_77.txt in the failure cases depends on.
  DownloadRequest request() {
    gd::CatalogEntry entry;
    entry.version = *gd::GdVersion::from_str("2.206");
    entry.platform = gd::GdPlatform::Windows;
    entry.manifest = gd::ManifestId{77};
    return DownloadRequest{entry, dir / "instance/download-temp", "ann", true, false, false};
  }
  // Each call makes the folder again, since a finished fetch removes it, and plants a leftover
  // file so that the tool never starts from an untouched folder.
  std::expected<ManifestListing, DepotError> run(const std::string& scenario) {
    fs::create_directories(dir / "instance/download-temp");
    std::ofstream(dir / "instance/download-temp/stale") << "x";
    return fetch_manifest_listing(testing::write_depot_stand_in(dir.path(), scenario), request(),
                                  cancel);
  }
  test_support::TempDir dir;
  std::atomic<bool> cancel = false;
};

TEST_F(ListingRun, ReadsTheListingTheToolWritesAndCleansUp) {
  // The script makes $dir first because "$dir/.." resolves only if $dir exists. The arguments are
  // saved one level up, in instance, so that they outlive the removal of download-temp.
  auto listing =
      run("mkdir -p \"$dir\"\n"
          "printf '%s\\n' \"$args\" > \"$dir/../args\"\n"
          "[ -e \"$dir/stale\" ] && echo 'stale file kept'\n"
          "echo 'Got 1 licenses for account!'\n"
          "printf '" +
          std::string(kListing) + "' > \"$dir/manifest_${depot}_${manifest}.txt\"\n");
  ASSERT_TRUE(listing) << listing.error().message();
  EXPECT_EQ(listing->entries,
            (std::vector<ListedEntry>{{"GeometryDash.exe", 10, false}, {"Resources", 0, true}}));
  EXPECT_NE(testing::read_text(dir / "instance/args").find("-manifest-only\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "instance/download-temp"));
}

TEST_F(ListingRun, FailuresInTheirWords) {
  const std::string file = (dir / "instance/download-temp/manifest_322171_77.txt").native();
  struct Case {
    std::string scenario;
    std::string error;
  };
  // In the first row two lines report trouble and the earlier one becomes the message. Exit code 3
  // with no such line gives the general message, while exit code 0 without a file gives the read
  // error. The sign-in prompts come from printf without a line break, so they must be recognised
  // before the line ends.
  const Case cases[] = {
      {"echo 'Unable to download manifest 77'\necho 'The operation was canceled.'\nexit 1\n",
       "Unable to download manifest 77"},
      {"echo 'Connecting'\nexit 3\n", "DepotDownloader stopped before listing the files"},
      {"exit 0\n", "couldn't read " + file + ": No such file or directory (os error 2)"},
      {"mkdir -p \"$dir\"; echo 'Depot 322171' > \"$dir/manifest_${depot}_${manifest}.txt\"\n",
       file + " isn't a DepotDownloader file list"},
      // A new sign-in is never waited for: the tool is killed at once.
      {"printf 'Enter account password for \"ann\": '\nsleep 30\n", "Steam wants a new sign-in"},
      {"printf 'Please enter your 2-factor auth code from your authenticator app: '\nsleep 30\n",
       "Steam wants a new sign-in"},
      {"echo 'Use the Steam Mobile App to sign in with this QR code:'\nsleep 30\n",
       "Steam wants a new sign-in"},
  };
  for (const Case& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    auto listing = run(c.scenario);
    ASSERT_FALSE(listing) << c.scenario;
    EXPECT_EQ(listing.error().message(), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << c.scenario;
    EXPECT_FALSE(fs::exists(dir / "instance/download-temp"));
  }
  // Calls the fetch directly, because run() would write a script and there would be a tool to
  // start.
  auto missing = fetch_manifest_listing(dir / "nothing-here", request(), cancel);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "couldn't start DepotDownloader at " +
                                 (dir / "nothing-here").native() +
                                 ": No such file or directory (os error 2)");
}

// The app confirmation line does not count as a new sign-in: the fetch keeps waiting on it, and
// the error is "cancelled" rather than "Steam wants a new sign-in".
TEST_F(ListingRun, CancelKillsTheToolPromptly) {
  std::thread canceller([this] {
    std::this_thread::sleep_for(150ms);
    cancel = true;
  });
  auto t0 = std::chrono::steady_clock::now();
  auto listing =
      run("echo 'STEAM GUARD! Use the Steam Mobile App to confirm your sign in...'\n"
          "sleep 30\n");
  auto took = std::chrono::steady_clock::now() - t0;
  // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
  // that is still joinable would end the whole process.
  canceller.join();
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().message(), "cancelled");
  EXPECT_LT(took, 2s);
}

}  // namespace
}  // namespace orvik::depot
