/*
 * Checks the per-program DLL overrides that Orvik adds to a Wine prefix, and the two DLL files it
 * places in that prefix's system32. The override tests turn table rows into arguments for reg and
 * then look for the same rows in the text of a user.reg. The placement tests lay out a fake Wine
 * in a temporary folder, call place_fix_files and read back contents and modification times. No
 * Wine runs here: the executable is an empty file, and what matters is its path, from which the
 * library is found.
 */
#include "launch/wine/compatibility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../../platform/stand_in.h"
#include "../../steam/temp_tree.h"

namespace orvik::launch::wine {
namespace {

namespace fs = std::filesystem;
using orvik::fixtures::TempTree;

// Both helpers pick their row by index, so a change in the order of kProgramOverrides must be
// followed here.
const ProgramOverride& web_helper_row() {
  return kProgramOverrides[0];
}
const ProgramOverride& overlay_row() {
  return kProgramOverrides[1];
}

// The key has single backslashes here, as reg takes it. In user.reg the same key stands with each
// backslash doubled, which the next test relies on.
TEST(ProgramOverride, RegAddArgumentsForBothRows) {
  EXPECT_EQ(web_helper_row().reg_add_args(),
            (std::vector<std::string>{
                "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\steamwebhelper.exe\\DllOverrides",
                "/v", "userenv", "/t", "REG_SZ", "/d", "native,builtin", "/f"}));
  EXPECT_EQ(overlay_row().reg_add_args(),
            (std::vector<std::string>{
                "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\GeometryDash.exe\\DllOverrides",
                "/v", "gameoverlayrenderer", "/t", "REG_SZ", "/d", "", "/f"}));
}

TEST(ProgramOverride, FoundOnlyInItsOwnSectionOfUserReg) {
  // Four backslashes in the literal make two in the file. The number after the header and the
  // #time line must not hinder the search.
  const std::string web_header =
      "[Software\\\\Wine\\\\AppDefaults\\\\steamwebhelper.exe\\\\DllOverrides] 1700000000\n"
      "#time=1da0000000000000\n";
  const std::string game_header =
      "[Software\\\\Wine\\\\AppDefaults\\\\GeometryDash.exe\\\\DllOverrides] 1700000000\n";
  struct Case {
    std::string_view name;
    std::string user_reg;
    bool web_helper;
    bool overlay;
  };
  // A row counts only when its line stands between its own program's header and the next header.
  // In the case of the section that ends, the userenv line comes after the web helper's header but
  // belongs to the key opened in between, so neither row is found.
  const Case cases[] = {
      {"both rows as Wine writes them",
       "WINE REGISTRY Version 2\n\n" + web_header + "\"userenv\"=\"native,builtin\"\n\n" +
           game_header + "\"gameoverlayrenderer\"=\"\"\n",
       true, true},
      {"tabs and trailing spaces around the line",
       web_header + "\t\t\"userenv\"=\"native,builtin\"   \r\n", true, false},
      {"the line under another program's key",
       "[Software\\\\Wine\\\\AppDefaults\\\\other.exe\\\\DllOverrides]\n"
       "\"userenv\"=\"native,builtin\"\n" +
           web_header + "\"other\"=\"builtin\"\n",
       false, false},
      {"the web helper's line under the game's key",
       game_header + "\"userenv\"=\"native,builtin\"\n" + web_header, false, false},
      {"the section ends at the next key",
       web_header + "\n[Software\\\\Other]\n\"userenv\"=\"native,builtin\"\n", false, false},
      {"single backslashes are not Wine's header",
       "[Software\\Wine\\AppDefaults\\steamwebhelper.exe\\DllOverrides]\n"
       "\"userenv\"=\"native,builtin\"\n",
       false, false},
      {"letter case of the program matters",
       "[Software\\\\Wine\\\\AppDefaults\\\\SteamWebHelper.exe\\\\DllOverrides]\n"
       "\"userenv\"=\"native,builtin\"\n",
       false, false},
      {"another value", web_header + "\"userenv\"=\"builtin\"\n", false, false},
      {"not UTF-8", web_header + "\"userenv\"=\"native,builtin\"\n\xFF", false, false},
  };
  // Each case gets its own tree, so a user.reg from the case before can't answer for it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.write("user.reg", c.user_reg);
    EXPECT_EQ(web_helper_row().is_in(t.root()), c.web_helper);
    EXPECT_EQ(overlay_row().is_in(t.root()), c.overlay);
  }
  // A prefix with no user.reg at all reads as not having the row.
  TempTree empty;
  EXPECT_FALSE(web_helper_row().is_in(empty.root()));
}

// A Wine laid out as a Wine build is: <root>/bin/wine and <root>/lib/wine/x86_64-windows.
fs::path fake_wine(const TempTree& t, std::string_view userenv) {
  // A second call on the same tree overwrites the library, which is how a Wine update is played
  // below.
  t.write("wine/lib/wine/x86_64-windows/userenv.dll", userenv);
  return t.write("wine/bin/wine", "");
}

std::string file_text(const fs::path& p) {
  return orvik::testing::read_text(p);
}

struct timespec modified(const fs::path& p) {
  // Zeroed first, so a missing file gives time 0 and fails the comparisons with 1000000000.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mtim;
}

TEST(PlaceFixFiles, WritesBothFilesAndLeavesMatchingOnesAlone) {
  TempTree t;
  fs::path wine = fake_wine(t, "wine's own userenv");
  fs::path prefix = t / "prefix";
  // Nothing has made the prefix yet: place_fix_files has to create the folders down to system32
  // itself.
  ASSERT_TRUE(place_fix_files(wine, prefix));
  fs::path system32 = prefix / "drive_c/windows/system32";
  EXPECT_EQ(file_text(system32 / "userenv_orig.dll"), "wine's own userenv");
  std::span<const std::uint8_t> dll = web_helper_dll();
  // With an empty DLL the comparison below would prove nothing.
  ASSERT_GT(dll.size(), 2u);
  EXPECT_EQ(file_text(system32 / "userenv.dll"),
            std::string(reinterpret_cast<const char*>(dll.data()), dll.size()));

  // Set both files' times into the past: a second placement must not touch them.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* name : {"userenv_orig.dll", "userenv.dll"}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (system32 / name).c_str(), old, 0), 0);
  }
  ASSERT_TRUE(place_fix_files(wine, prefix));
  for (const char* name : {"userenv_orig.dll", "userenv.dll"}) {
    // A file written during the test would carry today's time, so an unchanged 1000000000 shows it
    // was left alone.
    EXPECT_EQ(modified(system32 / name).tv_sec, 1000000000) << name;
  }

  // A Wine update changes its library: copied again at the next placement.
  fake_wine(t, "wine's newer userenv");
  ASSERT_TRUE(place_fix_files(wine, prefix));
  // The library grew from 18 to 20 bytes, so both its size and its contents differ from the copy
  // made before.
  EXPECT_EQ(file_text(system32 / "userenv_orig.dll"), "wine's newer userenv");
  // Each file is judged by itself: replacing Wine's library doesn't rewrite the DLL beside it.
  EXPECT_EQ(modified(system32 / "userenv.dll").tv_sec, 1000000000);
}

TEST(PlaceFixFiles, FindsDebiansLayoutToo) {
  TempTree t;
  t.write("usr/lib/x86_64-linux-gnu/wine/x86_64-windows/userenv.dll", "debian's");
  fs::path wine = t.write("usr/bin/wine", "");
  ASSERT_TRUE(place_fix_files(wine, t / "prefix"));
  EXPECT_EQ(file_text(t / "prefix/drive_c/windows/system32/userenv_orig.dll"), "debian's");
}

TEST(PlaceFixFiles, MissingWineLibrary) {
  TempTree t;
  t.write("bare/bin/wine", "");
  // The first three paths have too few folders above them or are relative; the last has a proper
  // bin folder but no library next to it.
  for (fs::path wine :
       {fs::path("wine"), fs::path("/wine"), fs::path("bin/wine"), t / "bare/bin/wine"}) {
    SCOPED_TRACE(wine.native());
    auto placed = place_fix_files(wine, t / "prefix");
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message(), "wine's userenv.dll is missing");
    // The prefix is shared by all four cases. The DLL must not be placed when the library it goes
    // with can't be.
    EXPECT_FALSE(fs::exists(t / "prefix/drive_c/windows/system32/userenv.dll"));
  }
}

}  // namespace
}  // namespace orvik::launch::wine
