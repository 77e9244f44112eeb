/*
 * Checks how Steam's byte-coded shortcuts are parsed, gathered from every user's folder and
 * matched to a compatdata folder. The parser tests build their input with a small chained writer
 * that doesn't check nesting, so they can leave maps open, close too many or append broken
 * entries. They mostly compare whole lists, which shows a wrongly kept shortcut as well as a lost
 * one. The last two tests lay out a Steam folder in a temporary tree, since those functions look
 * at real folders and links.
 */
#include "steam/shortcuts.h"

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace orvik::steam {
namespace {

using orvik::fixtures::TempTree;
using List = std::vector<SteamShortcut>;

// Builds the byte-coded form of shortcuts.vdf.
class Vdf {
 public:
  // Opens a map that stays open until a matching end(); nothing here checks that one follows.
  Vdf& map(std::string_view name) { return type(0x00).cstr(name); }
  Vdf& end() { return type(0x08); }
  Vdf& str(std::string_view key, std::string_view value) {
    return type(0x01).cstr(key).cstr(value);
  }
  Vdf& u32(std::string_view key, std::uint32_t v) {
    type(0x02).cstr(key);
    // Low byte first, four bytes and no terminator: 3000000001 is 0xB2D05E01 and is written as 01
    // 5E D0 B2.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // Appends bytes as they are, NULs included, so the view has to carry its full length.
  Vdf& raw(std::string_view b) {
    bytes_ += b;
    return *this;
  }
  // A shortcut map as Steam writes it: index name, app id, name, program, a tags map.
  Vdf& shortcut(int index, std::uint32_t app_id, std::string_view exe) {
    // The first end() closes the tags map, the second the shortcut itself.
    return map(std::to_string(index))
        .u32("appid", app_id)
        .str("AppName", "GD")
        .str("Exe", exe)
        .str("StartDir", "\"/games/\"")
        .map("tags")
        .str("0", "fav")
        .end()
        .end();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  Vdf& type(char t) {
    bytes_.push_back(t);
    return *this;
  }
  Vdf& cstr(std::string_view s) {
    bytes_ += s;
    bytes_.push_back('\0');
    return *this;
  }
  std::string bytes_;
};

TEST(ParseShortcuts, ReadsRecordsByDepth) {
  // Shortcut 1 is dropped for want of an app id and 3 because both fields have the wrong type. In
  // 2 the keys match in any case, the later program replaces "/first", and both layers of quotes
  // come off. The first app id is above the signed 32-bit range and must stay unsigned.
  Vdf v;
  v.map("shortcuts")
      .shortcut(0, 3000000001u, "\"/games/gd/GeometryDash.exe\"")
      .map("1")
      .str("exe", "/no/app/id.exe")
      .end()
      .map("2")
      .str("EXE", "/first")
      .u32("APPID", 7)
      .str("eXe", "\"\"/second\"\"")
      .end()
      // String app ids and integer programs are not the fields.
      .map("3")
      .str("appid", "8")
      .u32("exe", 9)
      .end()
      .end();
  EXPECT_EQ(parse_shortcuts(v.bytes()),
            (List{{"/games/gd/GeometryDash.exe", 3000000001u}, {"/second", 7}}));
}

TEST(ParseShortcuts, IgnoresFieldsOutsideShortcutDepth) {
  Vdf v;
  // Depth is the number of maps open around a field; only fields at depth 2, directly in a
  // shortcut, count.
  v.str("exe", "/top").u32("appid", 1);                     // depth 0
  v.map("shortcuts").str("exe", "/outer").u32("appid", 2);  // depth 1
  v.map("0");
  v.map("nested").str("exe", "/deep").u32("appid", 3).end();  // depth 3
  v.str("exe", "/ok").end();  // back at depth 2, but no app id there
  // The first of these closes "shortcuts" and the other two are surplus. If they took the depth to
  // -2, the shortcut after them would open at depth 0 and be missed.
  v.end().end().end();        // extra ends never go below depth 0
  v.map("shortcuts").shortcut(0, 5, "/after").end();
  EXPECT_EQ(parse_shortcuts(v.bytes()), (List{{"/after", 5}}));
}

TEST(ParseShortcuts, StopsAtTheFirstBadEntryKeepingWhatWasRead) {
  Vdf two;
  // The outer map is left open on purpose, so that whatever is appended lands beside these two
  // shortcuts.
  two.map("shortcuts").shortcut(0, 1, "/a").shortcut(1, 2, "/b");
  const List first_two{{"/a", 1}, {"/b", 2}};
  Vdf third = two;
  third.shortcut(2, 3, "/c");
  const std::string& full = third.bytes();
  // Every cut inside the third shortcut keeps the first two; the last cut completes it.
  for (std::size_t n = two.bytes().size(); n < full.size(); ++n) {
    SCOPED_TRACE(n);
    // Even with only the closing 0x08 missing, the third shortcut isn't listed: its program and
    // app id have been read, but it counts once its map ends.
    EXPECT_EQ(parse_shortcuts(std::string_view(full).substr(0, n)), first_two);
  }
  // The outer map is still open here, which costs none of the shortcuts already closed.
  EXPECT_EQ(parse_shortcuts(full).size(), 3u);

  struct Case {
    std::string_view name;
    std::string tail;
  };
  // The lengths count the type byte and embedded NULs: the short integer has 1 type byte, 6 for
  // "appid" with its NUL and 3 of the 4 value bytes, 10 in all.
  const Case cases[] = {
      {"unknown type 0x03", std::string("\x03"
                                        "k\0",
                                        3)},
      {"unknown type 0x07", std::string("\x07", 1)},
      {"map name without NUL", std::string("\x00"
                                           "name",
                                           5)},
      {"key without NUL", std::string("\x01"
                                      "exe",
                                      4)},
      {"value without NUL", std::string("\x01"
                                        "exe\0/x",
                                        7)},
      {"short integer", std::string("\x02"
                                    "appid\0\x01\x02\x03",
                                    10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vdf v = two;
    // More data follows the bad entry, so its end isn't the end of input. The added shortcut
    // begins with 0x00 and '9': after the short integer, that 0x00 can pass for the fourth byte,
    // which leaves '9' where a type is expected.
    v.raw(c.tail).shortcut(9, 9, "/never");
    EXPECT_EQ(parse_shortcuts(v.bytes()), first_two);
  }
}

TEST(ParseShortcuts, InvalidUtf8IsReplaced) {
  Vdf v;
  v.map("s").map("0").str("exe", "/g\xFF/a.exe").u32("appid", 1).end().end();
  // The bad byte becomes U+FFFD, the three bytes EF BF BD, and the shortcut is kept.
  EXPECT_EQ(parse_shortcuts(v.bytes()), (List{{"/g\xEF\xBF\xBD/a.exe", 1}}));
}

TEST(SteamShortcuts, EveryUsersFile) {
  TempTree t;
  const auto steam = t.mkdir("Steam");
  // No userdata folder yet: an empty list, not an error.
  EXPECT_TRUE(steam_shortcuts(steam).empty());
  Vdf a, b;
  a.map("shortcuts").shortcut(0, 1, "/a").shortcut(1, 2, "/b").end();
  b.map("shortcuts").shortcut(0, 3, "/c").end();
  t.write("Steam/userdata/111/config/shortcuts.vdf", a.bytes());
  t.write("Steam/userdata/222/config/shortcuts.vdf", b.bytes());
  t.mkdir("Steam/userdata/333/config");  // a user without shortcuts
  t.write("Steam/userdata/stray-file", "");
  auto got = steam_shortcuts(steam);
  // Users come in listing order; each user's shortcuts in file order.
  ASSERT_EQ(got.size(), 3u);
  // If user 222 is listed first the order is c, a, b; moving the first to the back gives a, b, c.
  // The size assertion above makes got[0] valid.
  if (got[0].app_id == 3) std::rotate(got.begin(), got.begin() + 1, got.end());
  EXPECT_EQ(got, (List{{"/a", 1}, {"/b", 2}, {"/c", 3}}));
}

TEST(ShortcutCompatDir, MatchesTheProgramsFolderResolved) {
  TempTree t;
  const auto steam = t.mkdir("Steam");
  const auto game = t.mkdir("games/GD");
  t.link(game, "links/GD");
  t.mkdir("Steam/steamapps/compatdata/20");
  t.mkdir("Steam/steamapps/compatdata/30");
  const std::string through_link = (t / "links/GD/GeometryDash.exe").string();
  // The order matters: three entries lie in the game's folder, and the one with id 30 is the first
  // whose compatdata folder exists. Id 20 has such a folder too, but its first entry is for
  // another program folder and its second comes after 30.
  const List shortcuts{
      {"GeometryDash.exe", 5},                              // no folder part: skipped
      {(t / "games/Other/GeometryDash.exe").string(), 20},  // another folder
      {(game / "GeometryDash.exe").string(), 10},           // right folder, no compatdata
      {through_link, 30},
      {(game / "GeometryDash.exe").string(), 20},
  };
  EXPECT_EQ(shortcut_compat_dir(steam, shortcuts, game), steam / "steamapps/compatdata/30");
  // The game folder asked for is resolved as well, so a "." in it makes no difference.
  EXPECT_EQ(shortcut_compat_dir(steam, shortcuts, t / "games/./GD"),
            steam / "steamapps/compatdata/30");
  EXPECT_EQ(shortcut_compat_dir(steam, {}, game), std::nullopt);
  EXPECT_EQ(shortcut_compat_dir(steam, shortcuts, t / "games/Missing"), std::nullopt);
  // A program in a subfolder of the game folder is not in the game folder.
  EXPECT_EQ(shortcut_compat_dir(steam, List{{(game / "bin/x.exe").string(), 30}}, game),
            std::nullopt);
}

}  // namespace
}  // namespace orvik::steam
