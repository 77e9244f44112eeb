#include "steam/compat_tools.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "temp_tree.h"

namespace orvik::steam {
namespace {

using orvik::fixtures::TempTree;

TEST(Block, FindsTheBraceAfterTheKey) {
  struct Case {
    std::string_view text;
    std::string_view key;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {R"("k" { "a" "b" })", "k", R"( "a" "b" )"},
      {"\"k\"\n\t{\n\t\t\"x\" { }\n\t}\n", "k", "\n\t\t\"x\" { }\n\t"},
      // Passed over when followed by a quoted value; the later block is taken.
      {R"("k" "v" "k" {inner})", "k", "inner"},
      {R"("v" "k" "k" {inner})", "k", "inner"},
      // Comments between the key and its brace, also several in a row.
      {"\"k\" // note\n  // more \"k\" {no}\n {yes}", "k", "yes"},
      // A comment that never ends leaves this occurrence; the search goes on after it.
      {"\"k\" //\"k\"{x}", "k", "x"},
      {"\"k\" // no line feed", "k", std::nullopt},
      // Braces inside quoted strings count like any other.
      {R"("k" { "}" })", "k", R"( ")"},
      {R"("k" { "a" { })", "k", std::nullopt},
      {R"("K" {x})", "k", std::nullopt},
      {R"(k {x})", "k", std::nullopt},
      {R"("k")", "k", std::nullopt},
      {"", "k", std::nullopt},
      // Unicode white space.
      {"\"k\"\xE3\x80\x80{x}", "k", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(block(c.text, c.key), c.want);
  }
}

TEST(Block, StaysLinearOnManyKeysInsideComments) {
  // Every occurrence sits in a comment running to a far-away line feed; a naive search walks
  // the rest of the line once per occurrence.
  std::string text = "\"k\" ";
  for (int i = 0; i < 200000; ++i) text += "//\"k\"";
  text += "\n" + std::string(100000, ' ') + "{ok}";
  EXPECT_EQ(block(text, "k"), "ok");
}

TEST(BuiltinName, FromTheVersionFilesSecondWord) {
  struct Case {
    std::string_view version;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"1712345678 proton-9.0-3\n", "proton_9"},
      {"1 proton-6.3-8", "proton_63"},
      {"1 proton-5.13-6", "proton_513"},
      {"1 proton-8.0", "proton_8"},
      {"1 proton-7.0.5-2", "proton_70.5"},
      {"1 experimental-9.0-20240101\n", "proton_experimental"},
      {"1 experimental-", "proton_experimental"},
      {"1 hotfix-20240101", "proton_hotfix"},
      {"1 hotfix-", "proton_hotfix"},
      {"1 proton-9", std::nullopt},
      {"1 proton-9-1.2", std::nullopt},  // the dot after the first hyphen doesn't count
      {"1 experi", std::nullopt},
      {"1 short", std::nullopt},
      {"1 something-else", std::nullopt},
      {"proton-9.0-3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TempTree t;
    t.write("tool/version", c.version);
    EXPECT_EQ(builtin_name(t / "tool"), c.want);
  }
  TempTree t;
  EXPECT_EQ(builtin_name(t / "missing"), std::nullopt);
}

TEST(Subfolders, DirectoriesAndLinksToThem) {
  TempTree t;
  t.mkdir("d/a");
  t.write("d/file", "");
  t.link(t / "d/a", "d/link");
  t.link(t / "nowhere", "d/dangling");
  auto got = subfolders(t / "d");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::filesystem::path>{t / "d/a", t / "d/link"}));
  EXPECT_TRUE(subfolders(t / "missing").empty());
}

// A Steam folder with one extra library, a shared tools folder and config.vdf mapping app
// 322170 to a tool.
struct SteamTree {
  SteamTree() {
    steam = t.mkdir("Steam");
    library = t.mkdir("Library");
    shared = t.mkdir("shared");
    t.write("Steam/steamapps/libraryfolders.vdf",
            fmt::format("\"libraryfolders\"\n{{\n\t\"1\"\n\t{{\n\t\t\"path\"\t\"{}\"\n\t}}\n}}\n",
                        library.string()));
  }

  void map_app(std::string_view name) {
    t.write("Steam/config/config.vdf",
            fmt::format("\"InstallConfigStore\"\n{{\n\t\"Software\"\n\t{{\n"
                        "\t\t\"CompatToolMapping\"\n\t\t{{\n"
                        "\t\t\t\"0\"\n\t\t\t{{\n\t\t\t\t\"name\"\t\t\"other\"\n\t\t\t}}\n"
                        "\t\t\t\"322170\"\n\t\t\t{{\n\t\t\t\t\"name\"\t\t\"{}\"\n"
                        "\t\t\t\t\"config\"\t\t\"\"\n\t\t\t}}\n\t\t}}\n\t}}\n}}\n",
                        name));
  }

  // A tool installed as a Steam app in the extra library.
  std::filesystem::path builtin_tool(std::string_view folder, std::string_view version_word,
                                     std::string_view runtime_id = "1628350") {
    auto dir = t.mkdir(std::filesystem::path("Library/steamapps/common") / folder);
    t.write(dir / "version", fmt::format("1712345678 {}\n", version_word));
    t.write(dir / "proton", "#!/bin/sh\n");
    t.write(dir / "toolmanifest.vdf",
            fmt::format("\"manifest\"\n{{\n  \"commandline\" \"/proton %verb%\"\n"
                        "  \"require_tool_appid\" \"{}\"\n}}\n",
                        runtime_id));
    return dir;
  }

  std::filesystem::path runtime(bool entry_point = true) {
    t.write("Steam/steamapps/appmanifest_1628350.acf",
            "\"AppState\"\n{\n\t\"installdir\"\t\"SteamLinuxRuntime_sniper\"\n}\n");
    auto dir = t.mkdir("Steam/steamapps/common/SteamLinuxRuntime_sniper");
    if (entry_point) t.write(dir / "_v2-entry-point", "");
    return dir;
  }

  std::optional<CompatTool> answer() { return steam_compat_tool(steam, 322170, shared); }

  TempTree t;
  std::filesystem::path steam, library, shared;
};

class CompatToolTest : public ::testing::Test, protected SteamTree {};

TEST_F(CompatToolTest, BuiltinToolWithItsRuntime) {
  map_app("proton_experimental");
  builtin_tool("Proton 9.0", "proton-9.0-3");
  auto tool = builtin_tool("Proton - Experimental", "experimental-9.0-20240520");
  auto rt = runtime();
  EXPECT_EQ(answer(), (CompatTool{tool, rt}));
}

TEST(CompatTool, RuntimeProblemsStillAnswerTheTool) {
  struct Case {
    std::string_view id;
    bool entry_point;
    bool found;
  };
  const Case cases[] = {
      {"1628350", true, true},   {"+1628350", true, true},  {"++1628350", true, false},
      {" 1628350", true, false}, {"-1628350", true, false}, {"4294967296", true, false},
      {"1628350x", true, false}, {"", true, false},         {"1628350", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SteamTree s;
    s.map_app("proton_9");
    auto tool = s.builtin_tool("Proton 9.0", "proton-9.0-3", c.id);
    auto rt = s.runtime(c.entry_point);
    EXPECT_EQ(s.answer(), (CompatTool{tool, c.found ? std::optional(rt) : std::nullopt}));
  }
}

TEST_F(CompatToolTest, CustomToolWinsOverBuiltinOfTheSameName) {
  map_app("proton_9");
  builtin_tool("Proton 9.0", "proton-9.0-3");
  auto custom = t.mkdir("Steam/compatibilitytools.d/GE");
  t.write(custom / "proton", "");
  t.write(custom / "compatibilitytool.vdf",
          "\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"proton_9\" // named like the "
          "builtin\n"
          "    {\n      \"display_name\" \"GE\"\n    }\n  }\n}\n");
  EXPECT_EQ(answer(), (CompatTool{custom, std::nullopt}));
}

TEST_F(CompatToolTest, SearchesTheSharedToolsFolderAfterSteams) {
  map_app("GE-Proton9-1");
  const std::string vdf = "\"compat_tools\" { \"GE-Proton9-1\" { } }";
  auto in_shared = t.mkdir("shared/GE-Proton9-1");
  t.write(in_shared / "compatibilitytool.vdf", vdf);
  t.write(in_shared / "proton", "");
  EXPECT_EQ(find_tool(steam, "GE-Proton9-1", shared), in_shared);
  EXPECT_EQ(answer(), (CompatTool{in_shared, std::nullopt}));
  // A tool that mentions the name only as a value is not it.
  auto in_steam = t.mkdir("Steam/compatibilitytools.d/other");
  t.write(in_steam / "compatibilitytool.vdf", "\"compat_tools\" { \"x\" \"GE-Proton9-1\" }");
  EXPECT_EQ(find_tool(steam, "GE-Proton9-1", shared), in_shared);
  t.write(in_steam / "compatibilitytool.vdf", vdf);
  EXPECT_EQ(find_tool(steam, "GE-Proton9-1", shared), in_steam);
}

TEST_F(CompatToolTest, NoAnswer) {
  // No config.vdf at all.
  EXPECT_EQ(answer(), std::nullopt);
  // Mapped to a tool that isn't installed.
  map_app("proton_9");
  EXPECT_EQ(answer(), std::nullopt);
  // Installed without its proton script.
  auto tool = builtin_tool("Proton 9.0", "proton-9.0-3");
  std::filesystem::remove(tool / "proton");
  EXPECT_EQ(answer(), std::nullopt);
  // A folder named proton is not the script.
  t.mkdir(tool / "proton");
  EXPECT_EQ(answer(), std::nullopt);
  // An empty name, and an app without a mapping.
  std::filesystem::remove(tool / "proton");
  t.write(tool / "proton", "");
  map_app("");
  EXPECT_EQ(answer(), std::nullopt);
  map_app("proton_9");
  EXPECT_TRUE(answer());
  EXPECT_EQ(steam_compat_tool(steam, 1, shared), std::nullopt);
}

}  // namespace
}  // namespace orvik::steam
