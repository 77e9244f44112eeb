#include "steam/library.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <functional>

#include "build_paths.h"
#include "steam/locate.h"
#include "temp_tree.h"

namespace orvik::steam {
namespace {

using orvik::fixtures::TempTree;
namespace fs = std::filesystem;
using Paths = std::vector<std::filesystem::path>;

std::string library_folders(std::initializer_list<std::string_view> paths) {
  std::string text = "\"libraryfolders\"\n{\n";
  int i = 0;
  for (auto p : paths) {
    text += fmt::format(
        "\t\"{}\"\n\t{{\n\t\t\"path\"\t\t\"{}\"\n\t\t\"apps\"\n\t\t{{\n\t\t}}\n\t}}\n", i++, p);
  }
  return text + "}\n";
}

TEST(SteamLibraries, SteamFolderFirstThenEachNewPathOnce) {
  TempTree t;
  const auto steam = t.mkdir("Steam");
  const std::string upper_self = t.root().string() + "/STEAM/";
  t.write("Steam/steamapps/libraryfolders.vdf",
          library_folders({upper_self, "/Volumes/Games/SteamLibrary", "D:\\\\Games\\\\",
                           "/volumes/games/steamlibrary/", "D:/Games", "/Volumes/Other"}));
  EXPECT_EQ(steam_libraries(steam),
            (Paths{steam, "/Volumes/Games/SteamLibrary", "D:\\Games\\", "/Volumes/Other"}));
}

// Each library is looked into on every refresh: a list far past Steam's handful is read only as
// far as 256 libraries, the Steam folder among them; repeats don't use up that room.
TEST(SteamLibraries, NoMoreThan256AreListed) {
  TempTree t;
  const auto steam = t.mkdir("Steam");
  std::string text = "\"libraryfolders\"\n{\n";
  Paths expected{steam};
  for (int i = 0; i < 300; ++i) {
    const std::string path = fmt::format("/mnt/library{}", i);
    text += fmt::format("\"{}\"\n{{\n\"path\" \"{}\"\n\"path\" \"{}/\"\n}}\n", i, path, path);
    if (expected.size() < 256) expected.emplace_back(path);
  }
  t.write("Steam/steamapps/libraryfolders.vdf", text + "}\n");
  EXPECT_EQ(steam_libraries(steam), expected);
  // The game in the 256th library is found; in the 257th it isn't.
  const fs::path last = t.mkdir("last");
  const fs::path past = t.mkdir("past");
  text = "";
  for (int i = 0; i < 254; ++i) text += fmt::format("\"path\" \"/mnt/library{}\"\n", i);
  t.write("Steam/steamapps/libraryfolders.vdf",
          text + fmt::format("\"path\" \"{}\"\n\"path\" \"{}\"\n", last.string(), past.string()));
  t.write("past/steamapps/appmanifest_322170.acf", "\"installdir\" \"Geometry Dash\"\n");
  EXPECT_EQ(steam_app_library(steam, kGameAppId), std::nullopt);
  t.write("last/steamapps/appmanifest_322170.acf", "\"installdir\" \"Geometry Dash\"\n");
  EXPECT_EQ(steam_app_library(steam, kGameAppId), last);
}

// Once the file clock has moved past a file's last change, any later change shows on its stamp.
void wait_for_the_file_clock(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    struct stat st {};
    timespec now{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (st.st_ctim.tv_sec < now.tv_sec ||
        (st.st_ctim.tv_sec == now.tv_sec && st.st_ctim.tv_nsec < now.tv_nsec)) {
      return;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the file clock stood still";
  }
}

struct stat stat_of(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return st;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Steam/steamapps/libraryfolders.vdf listing one library, its modification time always the
// same hour-old time (a rewrite of the same size shows only on the change time), its change
// time behind the file clock.
void write_library_list(const TempTree& t, std::string_view library) {
  static const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const fs::path file = t.write("Steam/steamapps/libraryfolders.vdf", library_folders({library}));
  fs::last_write_time(file, an_hour_ago);
  wait_for_the_file_clock(file);
}

// Lists read a minute after their files' changes: their stamps are trusted at once.
timespec a_minute_from_now() {
  timespec now = SteamLibraryList::wall_clock();
  now.tv_sec += 60;
  return now;
}

// The refresh asks for the list every two seconds and the file may take megabytes: it is read
// again only once it changed, in place or replaced, even with its size and time kept.
TEST(SteamLibraries, TheListIsReadAgainOnlyOnceItsFileChanged) {
  TempTree t;
  const fs::path steam = t.mkdir("Steam");
  const fs::path other_steam = t.mkdir("Other Steam");
  const fs::path file = steam / "steamapps/libraryfolders.vdf";
  auto write = [&](std::string_view library) { write_library_list(t, library); };
  int reads = 0;
  SteamLibraryList list(
      [&](const fs::path& folder) {
        ++reads;
        return steam_libraries(folder);
      },
      a_minute_from_now);
  write("/mnt/a");
  EXPECT_EQ(list.libraries(steam), (Paths{steam, "/mnt/a"}));
  EXPECT_EQ(list.libraries(steam), (Paths{steam, "/mnt/a"}));
  EXPECT_EQ(reads, 1) << "an unchanged file was read again";

  const struct {
    const char* change;
    std::function<void()> make;
    Paths then;
    int reads;  // reads of the next two asks
  } cases[] = {
      // Only the change time tells this version from the last, as when a copy that keeps
      // times rewrites the file.
      {"rewritten in place, same size and time",
       [&] {
         const struct stat before = stat_of(file);
         write("/mnt/b");
         const struct stat after = stat_of(file);
         EXPECT_EQ(after.st_ino, before.st_ino);
         EXPECT_EQ(after.st_size, before.st_size);
         EXPECT_TRUE(same_time(after.st_mtim, before.st_mtim));
         EXPECT_FALSE(same_time(after.st_ctim, before.st_ctim));
       },
       Paths{steam, "/mnt/b"}, 1},
      {"replaced, same size and time",
       [&] {
         fs::rename(file, t / "kept");  // the old file lives on: its inode isn't reused
         write("/mnt/c");
       },
       Paths{steam, "/mnt/c"}, 1},
      // The same file, reached from another Steam folder, lists that folder first.
      {"another Steam folder asked for",
       [&] { t.link(file, "Other Steam/steamapps/libraryfolders.vdf"); },
       Paths{other_steam, "/mnt/c"}, 1},
      {"removed", [&] { fs::remove(file); }, Paths{steam}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    const fs::path& folder = c.then.front();
    reads = 0;
    EXPECT_EQ(list.libraries(folder), c.then);
    EXPECT_EQ(list.libraries(folder), c.then);
    EXPECT_EQ(reads, c.reads);
  }
}

// Steam may rewrite the file while it is read: the list is kept with the stamp the file had
// before the read, so the next look sees a newer one and reads the new list.
TEST(SteamLibraries, AListRewrittenWhileItIsReadIsReadAgain) {
  const struct {
    const char* change;
    bool replaced;
  } cases[] = {
      {"rewritten in place, same size and time", false},
      {"replaced, same size and time", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    TempTree t;
    const fs::path steam = t.mkdir("Steam");
    const fs::path file = steam / "steamapps/libraryfolders.vdf";
    write_library_list(t, "/mnt/a");
    int reads = 0;
    SteamLibraryList list(
        [&](const fs::path& folder) {
          Paths read = steam_libraries(folder);
          // The rewrite lands after the bytes were taken, before the read returns.
          if (++reads == 1) {
            if (c.replaced) fs::rename(file, t / "kept");  // keeps the old inode in use
            write_library_list(t, "/mnt/b");
          }
          return read;
        },
        a_minute_from_now);
    EXPECT_EQ(list.libraries(steam), (Paths{steam, "/mnt/a"}));
    EXPECT_EQ(list.libraries(steam), (Paths{steam, "/mnt/b"})) << "the rewrite was missed";
    EXPECT_EQ(list.libraries(steam), (Paths{steam, "/mnt/b"}));
    EXPECT_EQ(reads, 2);
  }
}

timespec file_changed(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return st.st_ctim;
}

timespec plus(timespec t, std::chrono::nanoseconds by) {
  const auto ns = std::chrono::nanoseconds(t.tv_nsec) + by;
  t.tv_sec += std::chrono::floor<std::chrono::seconds>(ns).count();
  t.tv_nsec = (ns - std::chrono::floor<std::chrono::seconds>(ns)).count();
  return t;
}

// A file's times may be as coarse as two seconds: a list read within that grain of the file's
// last change may have been rewritten since with the same stamp, and is read again at the next
// ask; one read later than that is kept. The reader stands in for the file's contents, so a
// rewrite the stamp can't show is what the test changes.
TEST(SteamLibraries, AListReadWithinTheFileTimesGrainIsReadAgain) {
  using std::chrono::seconds;
  const struct {
    const char* when;
    std::chrono::nanoseconds after_change;  // from the file's change to the read
    bool mtime_ahead;                       // a tool set the file's time an hour ahead
    bool kept;
  } cases[] = {
      {"in the tick of the change", seconds(0), false, false},
      {"a second later, within a 2 s grain", seconds(1), false, false},
      {"two seconds later", seconds(2), false, false},
      {"just past the grain", seconds(2) + std::chrono::nanoseconds(1), false, true},
      {"an hour later", std::chrono::hours(1), false, true},
      {"an hour later, the time set ahead", std::chrono::hours(1), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    TempTree t;
    const fs::path steam = t.mkdir("Steam");
    const fs::path file = t.write("Steam/steamapps/libraryfolders.vdf", library_folders({"/a"}));
    if (c.mtime_ahead) {
      const auto ahead = fs::file_time_type::clock::now() + std::chrono::hours(2);
      fs::last_write_time(file, ahead);
    }
    Paths in_file{steam, "/a"};
    int reads = 0;
    SteamLibraryList list(
        [&](const fs::path&) {
          ++reads;
          return in_file;
        },
        [&] { return plus(file_changed(file), c.after_change); });
    EXPECT_EQ(list.libraries(steam), (Paths{steam, "/a"}));
    in_file = Paths{steam, "/b"};  // rewritten with the same stamp
    EXPECT_EQ(list.libraries(steam), c.kept ? (Paths{steam, "/a"}) : (Paths{steam, "/b"}));
    EXPECT_EQ(reads, c.kept ? 1 : 2);
  }
}

// The shipped clock is the wall clock file times are written by: a file just written is read
// again at the next ask, one changed long ago is kept.
TEST(SteamLibraries, TheDefaultClockIsTheFileTimesClock) {
  int reads = 0;
  auto counted = [&](const fs::path& folder) {
    ++reads;
    return Paths{folder};
  };
  TempTree t;
  const fs::path steam = t.mkdir("Steam");
  const fs::path file = t.write("Steam/steamapps/libraryfolders.vdf", library_folders({"/a"}));
  SteamLibraryList fresh(counted);
  fresh.libraries(steam);
  fresh.libraries(steam);
  // Only while the asks came within the grain of the write, however slow the build.
  const std::int64_t since = SteamLibraryList::wall_clock().tv_sec - file_changed(file).tv_sec;
  if (since < SteamLibraryList::kFileTimeGrain.count()) {
    EXPECT_EQ(reads, 2) << "a file written just now was trusted";
  }

  // The source tree was laid out long before its tests run.
  TempTree u;
  const fs::path old_steam = u.mkdir("Steam");
  u.link(fs::path(ORVIK_SOURCE_DIR) / "CMakeLists.txt", "Steam/steamapps/libraryfolders.vdf");
  SteamLibraryList old(counted);
  reads = 0;
  old.libraries(old_steam);
  old.libraries(old_steam);
  EXPECT_EQ(reads, 1) << "a file changed long ago was read again";
}

TEST(SteamLibraries, UnreadableFileLeavesTheSteamFolderAlone) {
  TempTree t;
  const auto steam = t.mkdir("Steam");
  EXPECT_EQ(steam_libraries(steam), Paths{steam});
  // Not UTF-8: the whole file is unreadable, even its good lines.
  t.write("Steam/steamapps/libraryfolders.vdf", "\"path\" \"/lib\"\n\"x\" \"\xFF\"\n");
  EXPECT_EQ(steam_libraries(steam), Paths{steam});
  // A folder where the file should be.
  TempTree u;
  u.mkdir("Steam/steamapps/libraryfolders.vdf");
  EXPECT_EQ(steam_libraries(u / "Steam"), Paths{u / "Steam"});
}

TEST(SteamAppInstall, FirstLibraryWithANonEmptyInstallDirWins) {
  TempTree t;
  const auto steam = t.mkdir("Steam");
  const auto lib1 = t.mkdir("Lib1");
  const auto lib2 = t.mkdir("Lib2");
  const auto lib3 = t.mkdir("Lib3");
  t.write("Steam/steamapps/libraryfolders.vdf",
          library_folders({lib1.string(), lib2.string(), lib3.string()}));
  // The Steam folder has no manifest; Lib1's names an empty folder; Lib2's lacks the key.
  t.write("Lib1/steamapps/appmanifest_322170.acf", "\"AppState\"\n{\n\t\"installdir\"\t\"\"\n}\n");
  t.write("Lib2/steamapps/appmanifest_322170.acf", "\"AppState\"\n{\n\t\"name\"\t\"x\"\n}\n");
  t.write("Lib3/steamapps/appmanifest_322170.acf",
          "\"AppState\"\n{\n\t// comment\n\t\"installdir\"\t\"Geometry Dash\"\n}\n");
  EXPECT_EQ(steam_app_install(steam, 322170), lib3 / "steamapps/common/Geometry Dash");
  EXPECT_EQ(steam_app_install(steam, 1), std::nullopt);

  t.write("Steam/steamapps/appmanifest_322170.acf", "\"installdir\" \"GD\"");
  EXPECT_EQ(steam_app_install(steam, 322170), steam / "steamapps/common/GD");
}

TEST(SamePath, LooseComparison) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"/Volumes/Games", "/volumes/games/", true},
      {"C:\\Games\\", "c:/games", true},
      {"/a//", "/a", true},
      {"/Ä", "/ä", true},
      {"/a/b", "/a/c", false},
      {"/a/./b", "/a/b", false},   // no normalisation beyond the rules
      {"/a\xFF", "/a\xFE", true},  // both invalid bytes become U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(same_path(std::string(c.a), std::string(c.b)), c.same);
  }
}

TEST(SteamFolder, UnderHomeWhenItHoldsSteamApps) {
  TempTree t;
  const std::string home = t.root().string();
  EXPECT_EQ(steam_folder(home), std::nullopt);
  t.mkdir(".local/share/Steam");
  EXPECT_EQ(steam_folder(home), std::nullopt);
  t.mkdir(".local/share/Steam/steamapps");
  EXPECT_EQ(steam_folder(home), fs::canonical(t.root()) / ".local/share/Steam");
  EXPECT_EQ(steam_folder(""), std::nullopt);
  EXPECT_EQ(steam_folder(std::nullopt), std::nullopt);

  // steamapps reached through a link counts; a file named steamapps does not.
  TempTree u;
  u.mkdir("real");
  u.link(u / "real", ".local/share/Steam/steamapps");
  EXPECT_TRUE(steam_folder(u.root().string()));
  TempTree v;
  v.write(".local/share/Steam/steamapps", "");
  EXPECT_EQ(steam_folder(v.root().string()), std::nullopt);
}

}  // namespace
}  // namespace orvik::steam
