/*
 * Drives add_geode_mod_file against real files in a temporary folder and checks both the result it
 * returns and what lands on disk. A mod file is a zip whose manifest supplies the id, name and
 * "gd" version; the id decides the name of the copy in the game's mods folder. A version mismatch
 * is only reported in gd_matches and the mod is still added, while an unreadable or malformed file
 * gives an error and leaves the game folder uncreated.
 */
#include "mods/geode_mod_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "../support/files.h"
#include "mod_archives.h"
#include "mods/geode_mod_install.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;
using test_support::TempDir;
using testing::contents;
using testing::make_zip;
using testing::write_text;

using testing::mod_archive;
constexpr auto v = testing::gd_version;

TEST(AddGeodeModFile, TheIdNamesTheCopy) {
  TempDir dir;
  const stdfs::path game = dir / "game";
  const std::string first = mod_archive(R"({"id": "a.b", "name": "AB", "gd": "2.206"})");
  write_text(dir / "x.zip", first);
  auto added = add_geode_mod_file(game, dir / "x.zip", v("2.206"), false);
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(added->id, "a.b");
  EXPECT_EQ(added->name, "AB");
  EXPECT_EQ(added->gd, "2.206");
  EXPECT_TRUE(added->gd_matches);
  EXPECT_EQ(contents(geode_mods_dir(game) / "a.b.geode"), first);

  // The same mod again, from another file, replaces the first copy.
  const std::string second = mod_archive(R"({"id": "a.b", "version": "2"})");
  write_text(dir / "newer.geode", second);
  added = add_geode_mod_file(game, dir / "newer.geode", v("2.206"), false);
  ASSERT_TRUE(added) << added.error().message();
  // The second manifest has no "name", so the id stands in for it.
  EXPECT_EQ(added->name, "a.b");
  EXPECT_EQ(contents(geode_mods_dir(game) / "a.b.geode"), second);
  // Listing the folder shows that the copy was replaced and that no temporary file or copy named
  // after the source, such as newer.geode, is left beside it.
  std::vector<std::string> names;
  for (const auto& e : stdfs::directory_iterator(geode_mods_dir(game))) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"a.b.geode"});
}

// "2.200" and "2.2" both match an instance on 2.2, but "2.2060" doesn't match 2.206, so trailing
// zeros aren't simply dropped. An object is read by platform: with mac set, {"win": "2.206"}
// yields no version at all, and a missing version never counts as a match.
TEST(AddGeodeModFile, GdMatchesOnlyItsOwnVersionOrAStar) {
  struct Case {
    std::string_view gd_member;  // the manifest's "gd", as JSON; empty for none
    std::string_view instance;
    bool mac;
    std::optional<std::string> gd;
    bool matches;
  };
  const Case cases[] = {
      {R"("*")", "2.206", false, "*", true},
      {R"("*")", "1.9", true, "*", true},
      {R"("2.200")", "2.2", false, "2.200", true},
      {R"("2.2")", "2.2", false, "2.2", true},
      {R"("2.206")", "2.2", false, "2.206", false},
      {R"("2.2060")", "2.206", false, "2.2060", false},
      {R"({"win": "2.206"})", "2.206", false, "2.206", true},
      {R"({"win": "2.206"})", "2.206", true, std::nullopt, false},
      {R"({"mac": "2.207"})", "2.207", true, "2.207", true},
      {"", "2.206", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // An empty gd_member leaves "gd" out of the manifest altogether. Doubled braces are fmt's
    // escape for literal ones, so "2.206" in quotes becomes {"id": "m", "gd": "2.206"}.
    const std::string manifest = c.gd_member.empty()
                                     ? R"({"id": "m"})"
                                     : fmt::format(R"({{"id": "m", "gd": {}}})", c.gd_member);
    write_text(dir / "m.geode", mod_archive(manifest));
    auto added = add_geode_mod_file(dir / "game", dir / "m.geode", v(c.instance), c.mac);
    ASSERT_TRUE(added) << manifest;
    EXPECT_EQ(added->gd, c.gd) << manifest << " on " << c.instance;
    EXPECT_EQ(added->gd_matches, c.matches) << manifest << " on " << c.instance;
    // Added whatever the version says.
    EXPECT_TRUE(stdfs::exists(geode_mods_dir(dir / "game") / "m.geode"));
  }
}

TEST(AddGeodeModFile, RefusedFilesWriteNothing) {
  struct Case {
    std::string_view name;
    std::string file;  // relative to the test folder
    std::function<void(const stdfs::path&)> make;
    // The whole message, which names the file without its folder. A byte that isn't valid UTF-8 is
    // shown as U+FFFD: \xff in the name comes out as \xef\xbf\xbd.
    std::string expected;
  };
  // The inner lambda captures the bytes by value because it runs long after this call's parameter
  // is gone.
  const auto file_with = [](std::string bytes) {
    return [bytes](const stdfs::path& p) { write_text(p, bytes); };
  };
  const Case cases[] = {
      {"a folder", "folder.geode", [](const stdfs::path& p) { stdfs::create_directories(p); },
       "couldn't read folder.geode: Is a directory (os error 21)"},
      {"no such file", "missing.geode", [](const stdfs::path&) {},
       "couldn't read missing.geode: No such file or directory (os error 2)"},
      {"over 200 MiB", "huge.geode",
       [](const stdfs::path& p) {
         // The manifest is valid, so the id can't be the reason for refusal. Resizing then extends
         // the file with zeros to one byte past the cap, without the test having to build that
         // much data in memory.
         write_text(p, mod_archive(R"({"id": "huge"})"));
         stdfs::resize_file(p, kModFileCap + 1);
       },
       "huge.geode isn't a .geode file"},
      {"not a zip", "text.geode", file_with("just text"), "text.geode isn't a .geode file"},
      {"no manifest", "empty.geode", file_with(make_zip({{"about.md", "hi"}})),
       "empty.geode isn't a .geode file"},
      {"no string id", "number.geode", file_with(mod_archive(R"({"id": 7})")),
       "number.geode isn't a .geode file"},
      {"manifest not JSON", "json.geode", file_with(mod_archive("{")),
       "json.geode isn't a .geode file"},
      {"two dots in the id", "dots.geode", file_with(mod_archive(R"({"id": "a..b"})")),
       "dots.geode isn't a .geode file"},
      {"an id that leaves the folder", "escape.geode",
       file_with(mod_archive(R"({"id": "../../escape"})")), "escape.geode isn't a .geode file"},
      {"a non-ASCII id", "accent.geode", file_with(mod_archive(R"({"id": "caf\u00e9"})")),
       "accent.geode isn't a .geode file"},
      {"a label that isn't UTF-8", "bad\xff.geode", file_with("x"),
       "bad\xef\xbf\xbd.geode isn't a .geode file"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir / c.file);
    auto added = add_geode_mod_file(dir / "game", dir / c.file, v("2.2"), false);
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error().message(), c.expected) << c.name;
    EXPECT_FALSE(stdfs::exists(dir / "game")) << c.name;
  }
}

// The last element of "sub/.." is "..", which is no use as a label, so the error carries the full
// path. "sub" is never created, hence the missing-file error.
TEST(AddGeodeModFile, APathWithoutAFileNameIsNamedWhole) {
  TempDir dir;
  auto added = add_geode_mod_file(dir / "game", dir / "sub/..", v("2.2"), false);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), fmt::format("couldn't read {}/sub/..: No such file or "
                                                 "directory (os error 2)",
                                                 dir.path().string()));
}

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here. A
// plain blocking open would stall the whole test run instead of failing it.
TEST(AddGeodeModFile, AFifoDoesNotHang) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.geode").c_str(), 0600), 0);
  auto added = add_geode_mod_file(dir / "game", dir / "pipe.geode", v("2.2"), false);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "pipe.geode isn't a .geode file");
}

}  // namespace
}  // namespace orvik::mods
