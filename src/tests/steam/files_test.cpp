#include "steam/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/within_deadline.h"
#include "steam/library.h"
#include "temp_tree.h"

namespace orvik::steam {
namespace {

using orvik::fixtures::TempTree;
namespace fs = std::filesystem;

// `bytes`, then zeros up to `size`, taking no room on disk: the reader must decide on the size
// alone.
fs::path padded_file(const TempTree& t, const fs::path& rel, std::string_view bytes,
                     std::uint64_t size) {
  fs::path p = t.write(rel, bytes);
  if (::truncate(p.c_str(), static_cast<off_t>(size)) != 0) ADD_FAILURE() << "truncate " << p;
  return p;
}

TEST(SteamFiles, OnlyRegularFilesUpToTheCapAreRead) {
  TempTree t;
  const std::string_view plain = "\"path\" \"/lib\"\n";
  t.write("plain.vdf", plain);
  t.link(t / "plain.vdf", "link.vdf");
  t.mkdir("folder.vdf");
  ASSERT_EQ(::mkfifo((t / "fifo.vdf").c_str(), 0600), 0);
  // Steam's files are read up to 4 MiB.
  padded_file(t, "at-cap.vdf", "", 4194304);
  padded_file(t, "over-cap.vdf", "", 4194304 + 1);
  const struct {
    const char* name;
    std::optional<std::uint64_t> size;  // none: refused
  } cases[] = {
      {"plain.vdf", plain.size()}, {"link.vdf", plain.size()},     {"folder.vdf", std::nullopt},
      {"at-cap.vdf", 4194304},     {"over-cap.vdf", std::nullopt}, {"missing.vdf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> read = read_file(t / c.name);
    EXPECT_EQ(read ? std::optional(read->size()) : std::nullopt, c.size);
  }
  // A FIFO with no writer would block a plain open for good.
  EXPECT_EQ(orvik::testing::within_deadline(
                [&] { return read_file(t / "fifo.vdf") ? "read" : "refused"; }),
            "refused");
}

// A library list or manifest far beyond any of Steam's is refused whole, good lines and all.
TEST(SteamFiles, OversizedLibraryFilesAreNotRead) {
  TempTree t;
  const fs::path steam = t.mkdir("Steam");
  const fs::path library = t.mkdir("Library");
  padded_file(t, "Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\"1\"\n{\n\"path\" \"" + library.string() + "\"\n}\n}\n",
              4194304 + 1);
  EXPECT_EQ(steam_libraries(steam), std::vector<fs::path>{steam});
  padded_file(t, "Steam/steamapps/appmanifest_322170.acf", "\"installdir\" \"Geometry Dash\"\n",
              4194304 + 1);
  EXPECT_EQ(steam_app_library(steam, kGameAppId), std::nullopt);
}

}  // namespace
}  // namespace orvik::steam
