/*
 * Exercises real files in temporary folders to check how DLL mods are parsed from file names,
 * listed, added, switched and removed, and which folder of a game holds them. A mod's state lives
 * in its file name: "b.dll" is on and "b.dll.disabled" is off, so switching changes the name and
 * keeps the contents. Each test that touches files builds its own TempDir, but within a test the
 * steps run in order and later checks rely on files left by earlier ones.
 */
#include "mods/dll_mod.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "mods/mods_folder.h"
#include "mods/orvik_loader.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;
using testing::contents;
using testing::write_text;

// Sorted because directory_iterator gives no fixed order. A folder that can't be opened gives an
// empty list, since the error_code overload then returns the end iterator.
std::vector<std::string> names_in(const sfs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : sfs::directory_iterator(folder, ec)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DllMod, FileNames) {
  struct Case {
    std::string file_name;
    std::optional<DllMod> mod;
  };
  // Suffixes match in any case, while the result keeps the spelling it was given. Only what ends
  // the name counts: "Foo.dll.DISABLED" is Foo switched off, but "Foo.disabled.dll" is a mod
  // called "Foo.disabled" that is on. With nothing before the suffix there is no mod.
  const Case cases[] = {
      {"Foo.DLL", DllMod{"Foo", "Foo.DLL", true}},
      {"Foo.dll.DISABLED", DllMod{"Foo", "Foo.dll.DISABLED", false}},
      {"Foo.disabled.dll", DllMod{"Foo.disabled", "Foo.disabled.dll", true}},
      {"x.dll.disabled", DllMod{"x", "x.dll.disabled", false}},
      {"\xC3\xA9t\xC3\xA9.dll", DllMod{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9.dll", true}},
      {".dll", std::nullopt},
      {".dll.disabled", std::nullopt},
      {"Foo.dll.txt", std::nullopt},
      {"Foo", std::nullopt},
      {".disabled", std::nullopt},
      // The last four bytes start inside a three-byte character.
      {"a\xE6\x97\xA5", std::nullopt},
      {"ab\xE6\x97\xA5.disabled", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DllMod::from_file_name(c.file_name), c.mod) << c.file_name;
  }
}

// Later tests recognise refusals by the NotDll and NameTaken texts, so rewording those breaks them
// too.
TEST(DllMod, ErrorTexts) {
  EXPECT_EQ(ModError{ModError::NotDll{"a.txt"}}.message(), "a.txt isn't a .dll");
  EXPECT_EQ(ModError{ModError::NameTaken{"b"}}.message(), "There's a mod called b");
  EXPECT_EQ(ModError{ModError::FileInTheWay{"x"}}.message(), "The game folder has x");
  EXPECT_EQ(ModError{ModError::Unreadable{"x"}}.message(), "can't read x");
  EXPECT_EQ(ModError{ModError::MegaHackLoaderMissing{}}.message(), "Mega Hack's loader is missing");
}

TEST(DllMod, ListsModsInDisplayOrder) {
  TempDir dir;
  const sfs::path f = dir.path() / "mods";
  EXPECT_EQ(list_dll_mods(f).value(), std::vector<DllMod>{});  // missing folder
  for (const char* name : {"b.dll", "A.dll", "a.dll.disabled", "readme.txt"}) {
    write_text(f / name, "x");
  }
  // Three entries with a fitting suffix that must still be left out: a folder, a symlink even
  // though it leads to a regular file, and a name with the byte FF, which valid UTF-8 can't
  // contain.
  sfs::create_directory(f / "dir.dll");
  sfs::create_symlink(f / "b.dll", f / "link.dll");
  write_text(f / "bad\xFF.dll", "x");
  const auto mods = list_dll_mods(f).value();
  std::vector<std::string> files;
  for (const DllMod& m : mods) files.push_back(m.file_name);
  EXPECT_EQ(files, (std::vector<std::string>{"A.dll", "a.dll.disabled", "b.dll"}));
}

TEST(DllMod, RefusesNamesOutsideTheFolderBeforeTouchingFiles) {
  TempDir dir;
  const sfs::path f = dir.path() / "mods";
  // Real files sit where the bad names lead, so a name wrongly let through would show as a lost or
  // renamed file: from mods, "../x.dll" reaches the one marked "outside".
  write_text(dir.path() / "x.dll", "outside");
  write_text(f / "sub" / "x.dll", "inside");
  write_text(f / ".x.dll", "hidden");
  // The backslash is an ordinary character in a Linux file name but a separator on Windows; both
  // kinds of path are refused, as is a leading dot.
  for (const char* name : {"../x.dll", "sub/x.dll", "sub\\x.dll", ".x.dll", "x.txt"}) {
    auto removed = remove_dll_mod(f, name);
    ASSERT_FALSE(removed) << name;
    EXPECT_EQ(removed.error().message(), std::string(name) + " isn't a .dll");
    EXPECT_FALSE(set_dll_mod_enabled(f, name, false)) << name;
  }
  EXPECT_EQ(contents(dir.path() / "x.dll"), "outside");
  EXPECT_EQ(contents(f / "sub" / "x.dll"), "inside");
  EXPECT_EQ(contents(f / ".x.dll"), "hidden");
  EXPECT_EQ(names_in(f), (std::vector<std::string>{".x.dll", "sub"}));
}

TEST(DllMod, AddChecksNameAndTakenNames) {
  TempDir dir;
  const sfs::path f = dir.path() / "deep" / "mods";
  write_text(dir.path() / "src" / "b.dll", "new b");
  write_text(dir.path() / "src" / "x.dll.disabled", "x");
  write_text(dir.path() / "src" / "c.dll", "c");

  // Adding is stricter than parsing: from_file_name accepts "x.dll.disabled" as a mod that is off,
  // but a mod can only be added in its switched-on form.
  auto disabled = add_dll_mod(f, dir.path() / "src" / "x.dll.disabled");
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error().message(), "x.dll.disabled isn't a .dll");

  write_text(f / "B.dll.disabled", "old B");
  // Names clash whatever their case or state, so "b.dll" is refused because of "B.dll.disabled".
  // The message spells the name as the newcomer does.
  auto taken = add_dll_mod(f, dir.path() / "src" / "b.dll");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(), "There's a mod called b");
  EXPECT_EQ(names_in(f), (std::vector<std::string>{"B.dll.disabled"}));

  auto added = add_dll_mod(f, dir.path() / "src" / "c.dll");
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, (DllMod{"c", "c.dll", true}));
  EXPECT_EQ(contents(f / "c.dll"), "c");
  // The target folder doesn't exist yet, so adding has to create it. The same source was refused
  // above, which shows that a refusal leaves the source file usable.
  ASSERT_TRUE(add_dll_mod(dir.path() / "fresh", dir.path() / "src" / "b.dll"));
  EXPECT_EQ(contents(dir.path() / "fresh" / "b.dll"), "new b");
}

TEST(DllMod, SwitchingOnAndOff) {
  TempDir dir;
  const sfs::path f = dir.path();
  write_text(f / "a.dll", "a");
  write_text(f / "a.dll.disabled", "old a");
  write_text(f / "b.dll", "b");

  // Both forms of "a" exist, so switching off would have to overwrite "a.dll.disabled". It must
  // fail and leave both files with their own contents.
  auto clash = set_dll_mod_enabled(f, "a.dll", false);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message(), "There's a mod called a");
  EXPECT_EQ(contents(f / "a.dll"), "a");
  EXPECT_EQ(contents(f / "a.dll.disabled"), "old a");

  // Asking for the state a mod already has succeeds and changes nothing. After a real switch the
  // old file name is gone, so the next call must use the returned one, as "b.dll.disabled" here.
  EXPECT_EQ(set_dll_mod_enabled(f, "b.dll", true).value(), (DllMod{"b", "b.dll", true}));
  EXPECT_EQ(set_dll_mod_enabled(f, "b.dll", false).value(), (DllMod{"b", "b.dll.disabled", false}));
  EXPECT_EQ(set_dll_mod_enabled(f, "b.dll.disabled", false).value(),
            (DllMod{"b", "b.dll.disabled", false}));
  EXPECT_EQ(set_dll_mod_enabled(f, "b.dll.disabled", true).value(), (DllMod{"b", "b.dll", true}));
  EXPECT_EQ(contents(f / "b.dll"), "b");

  ASSERT_TRUE(remove_dll_mod(f, "b.dll"));
  EXPECT_FALSE(sfs::exists(f / "b.dll"));
  // The name is well formed but the file is gone, so this fails as an Io error, not as NotDll and
  // not as a silent success.
  auto missing = remove_dll_mod(f, "b.dll");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<ModError::Io>(missing.error().kind));
}

TEST(ModsFolder, ChoosesTheFolderByLoaderAndMegaHack) {
  struct Case {
    bool loader, mega_hack, taken_over;
    std::optional<bool> own;  // none: no mods folder
  };
  // With the loader, the own folder wins unless the hack is installed and not yet taken over:
  // {true, true, false} gives "extensions", and adding the marker turns it into "orvik-mods".
  // Without the loader the marker has no say, and only the hack provides a folder.
  const Case cases[] = {
      {true, false, false, true},
      {true, false, true, true},
      {true, true, true, true},
      {true, true, false, false},
      {false, true, false, false},
      {false, true, true, false},
      {false, false, false, std::nullopt},
      {false, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const sfs::path g = dir.path();
    // The DLL exists in every case, so its presence proves nothing; the loader has to be told
    // apart by the text inside it.
    write_text(g / "XInput9_1_0.dll", c.loader ? "MZ..OrvikLoader 1.." : "MZ..foreign..");
    if (c.mega_hack) {
      write_text(g / "hackpro.dll", "x");
      write_text(g / "real-ldr.dll", "x");
      sfs::create_symlink(g / "real-ldr.dll", g / "hackproldr.dll");  // a link to a file counts
    }
    // The marker is empty, so its existence alone counts. Writing it also creates "orvik-mods";
    // the first case has no such folder and still expects that path, so the result may name a
    // folder yet to be made.
    if (c.taken_over) write_text(g / "orvik-mods" / ".from-mega-hack", "");
    const auto found = find_mods_folder(g);
    SCOPED_TRACE(::testing::Message() << c.loader << c.mega_hack << c.taken_over);
    ASSERT_EQ(found.has_value(), c.own.has_value());
    if (found) {
      EXPECT_EQ(found->own, *c.own);
      EXPECT_EQ(found->path, g / (*c.own ? "orvik-mods" : "extensions"));
    }
  }
}

TEST(ModsFolder, MegaHackNeedsBothFiles) {
  TempDir dir;
  write_text(dir.path() / "hackpro.dll", "x");
  EXPECT_FALSE(has_mega_hack(dir.path()));
  // Now both names exist, but one is a folder, which doesn't count as the file.
  sfs::create_directory(dir.path() / "hackproldr.dll");
  EXPECT_FALSE(has_mega_hack(dir.path()));
}

}  // namespace
}  // namespace orvik::mods
