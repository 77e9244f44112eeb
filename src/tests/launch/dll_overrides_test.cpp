/*
 * Builds folders of empty files and compares the string dll_overrides makes from their names. A
 * matching name loses its extension, is lower-cased and gets =n,b; the entries are sorted and
 * joined with semicolons. The files are empty, so names alone decide.
 */
#include "launch/dll_overrides.h"

#include <gtest/gtest.h>

#include "../steam/temp_tree.h"

namespace orvik::launch {
namespace {

using orvik::fixtures::TempTree;

TEST(DllOverrides, XInputDllsOfTheGameFolderSorted) {
  struct Case {
    std::string_view name;
    std::vector<std::string> files;
    std::string want;
  };
  const Case cases[] = {
      {"the usual pair",
       {"XInput9_1_0.dll", "xinput1_3.dll", "Geode.dll", "GeometryDash.exe"},
       "xinput1_3=n,b;xinput9_1_0=n,b"},
      {"bare xinput", {"xinput.dll"}, "xinput=n,b"},
      {"upper-case extension", {"XINPUT1_4.DLL"}, "xinput1_4=n,b"},
      {"near misses", {"xinpu.dll", "xinput1_3.dll.disabled", "xinput1_3.dl", "my_xinput.dll"}, ""},
      {"nothing", {}, ""},
      // Names that would carry separators or other characters into Wine's list.
      {"unsafe names",
       {"xinput;d3d9=n.dll", "xinput,x.dll", "xinput x.dll", "xinput-1.dll", "xinput\xC3\xA9.dll",
        "xinput1_3.dll"},
       "xinput1_3=n,b"},
      {"not UTF-8", {"xinput\xFF.dll"}, ""},
  };
  // A fresh tree per row keeps one row's DLLs out of the next row's result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.mkdir("game");
    for (const auto& f : c.files) t.write(std::filesystem::path("game") / f, "");
    EXPECT_EQ(dll_overrides(t / "game"), c.want);
  }
  // Folders are not told apart from files.
  TempTree t;
  t.mkdir("game/xinput1_4.dll");
  EXPECT_EQ(dll_overrides(t / "game"), "xinput1_4=n,b");
  // A folder that doesn't exist gives the same empty string as one without a match.
  EXPECT_EQ(dll_overrides(t / "missing"), "");
}

}  // namespace
}  // namespace orvik::launch
