/*
 * Runs the install jobs directly, without the app around them: the Geode loader, Echo's DLL and
 * Geode builds, and a mod from the index with its dependencies. ModSites stands in for the
 * download servers, and each job writes into a temporary game folder. The tests then compare both
 * the text the job returns, which names what was installed or why it failed, and the files it
 * left. Failed downloads must leave no mod behind.
 */
#include "app/mods/install.h"

#include <gtest/gtest.h>

#include "mod_fixtures.h"
#include "mod_sites.h"
#include "mods/echo.h"
#include "mods/orvik_loader.h"
#include "test_support/temp_dir.h"

namespace orvik::app::mods {
namespace {

using namespace test;
using test_support::TempDir;
using testing::contents;
using testing::write_text;

// Folds success and failure into one string, so a table can hold either. The "error: " prefix
// keeps a failure from matching a success with the same words.
std::string outcome(const InstallResult& result) {
  return result ? *result : "error: " + result.error();
}

// The files under a folder, by relative path.
std::vector<std::string> files_under(const stdfs::path& root) {
  std::vector<std::string> out;
  // With the error code a missing root gives an empty list instead of an exception. Checks for
  // "nothing was written" rely on this, as the folder may never have been made.
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(root, ec);
       !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) out.push_back(it->path().lexically_relative(root).string());
  }
  // Directory iteration has no fixed order, so the list is sorted to be comparable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(InstalledNames, FirstNameThenTheOthers) {
  // With no names at all the id stands in, so the text is never empty.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "dev.id"},
      {{"Mod A"}, "Mod A"},
      {{"Mod A", "Lib B", "Lib C"}, "Mod A, with Lib B, Lib C"},
  };
  for (const auto& [names, expected] : cases) EXPECT_EQ(installed_names(names, "dev.id"), expected);
}

TEST(EchoHost, IsTheAddressWithoutSchemePortAndPath) {
  EXPECT_EQ(echo_host({"https://echo.example"}), "echo.example");
  EXPECT_EQ(echo_host({"https://127.0.0.1:4431"}), "127.0.0.1");
  EXPECT_EQ(echo_host({"https://echo.example/sub"}), "echo.example");
}

TEST(LoaderInstallWork, NamesTheVersionOrSaysThereIsNone) {
  {
    ModSites sites;
    // The release's name is reported as written, with its leading v, and a prerelease is marked as
    // such.
    sites.loader("v4.2.0-beta.1", true);
    TempDir game;
    EXPECT_EQ(outcome(loader_install_work(testing::gd_version("2.2"), game.path(),
                                          gd::GdPlatform::Windows, sites.sources().geode)),
              "v4.2.0-beta.1 (prerelease)");
    EXPECT_EQ(contents(game / "Geode.dll"), "MZ geode");
  }
  {
    ModSites sites;
    sites.loader("4.1.0", false, "2.206");
    TempDir game;
    EXPECT_EQ(outcome(loader_install_work(testing::gd_version("2.206"), game.path(),
                                          gd::GdPlatform::Windows, sites.sources().geode)),
              "4.1.0");
  }
  {
    ModSites sites;  // answers nothing: no release for either channel
    TempDir game;
    EXPECT_EQ(outcome(loader_install_work(testing::gd_version("2.2081"), game.path(),
                                          gd::GdPlatform::Windows, sites.sources().geode)),
              "error: there's no Geode for 2.2081");
    EXPECT_TRUE(files_under(game.path()).empty());
  }
}

TEST(EchoInstallWork, TheDllBuildIsCheckedThenMadeToLoad) {
  struct Case {
    std::string_view label;
    std::string loader;  // the game's XInput9_1_0.dll; empty: none
    bool digest_matches;
    std::string expected;
  };
  // The text mentions Orvik Loader only when this install had to add it. Where the game folder
  // already has Echo's own loader, that one is kept.
  const Case cases[] = {
      {"Echo's own loader loads it", "MZ echo_auto_loader", true, "Echo v1.2"},
      {"nothing loads it", "", true, "Echo v1.2, with Orvik Loader"},
      {"a wrong digest", "", false, "error: checksum mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ModSites sites;
    orvik::mods::EchoRelease release = sites.echo_build("/echo.dll", "MZ echo", "1.2");
    // Only the expected digest changes. The server still sends the same bytes, so the download
    // succeeds and the check after it has to stop the install.
    if (!c.digest_matches) release.sha256 = digest("something else");
    TempDir game;
    game_exe(game.path());
    if (!c.loader.empty()) write_text(game / orvik::mods::kLoaderFile, c.loader);
    // The true selects the DLL build. Its file is named after the display name, so "Echo v1.2"
    // becomes ".echo/Echo v1.2.dll".
    InstallResult result =
        echo_install_work({game.path(), release, "Echo v1.2", true, std::string(kEchoModId)});
    EXPECT_EQ(outcome(result), c.expected);
    if (!c.digest_matches) {
      EXPECT_TRUE(files_under(game / ".echo").empty());
      continue;
    }
    EXPECT_EQ(contents(game / ".echo" / "Echo v1.2.dll"), "MZ echo");
    // The partial name is only for the download; once the install is done just the final name may
    // remain.
    EXPECT_FALSE(stdfs::exists(game / ".echo" / "Echo v1.2.dll.orvik-partial"));
    std::optional<orvik::mods::EchoDll> echo = orvik::mods::find_echo(game.path());
    ASSERT_TRUE(echo);
    EXPECT_TRUE(echo->loaded);
  }
}

TEST(EchoInstallWork, TheGeodeBuildIsWrittenAsEchosModOnlyWhenItMatches) {
  for (bool matches : {true, false}) {
    SCOPED_TRACE(matches);
    ModSites sites;
    // The installed file is compared with these exact bytes, so the archive must go in unchanged.
    const std::string archive = testing::mod_archive(R"({"id": "didaz.ovar", "version": "v2.0"})");
    orvik::mods::EchoRelease release = sites.echo_build("/echo.geode", archive, "2.0");
    if (!matches) release.sha256 = digest("other");
    TempDir game;
    geode_loader(game.path());
    InstallResult result =
        echo_install_work({game.path(), release, "Echo v2.0", false, std::string(kEchoModId)});
    if (matches) {
      EXPECT_EQ(outcome(result), "Echo v2.0");
      EXPECT_EQ(contents(game / "geode" / "mods" / "didaz.ovar.geode"), archive);
    } else {
      EXPECT_EQ(outcome(result), "error: checksum mismatch");
      EXPECT_FALSE(stdfs::exists(game / "geode" / "mods" / "didaz.ovar.geode"));
    }
  }
}

// The dependencies are named in the order the install wrote them.
TEST(IndexInstallWork, NamesTheModAndItsDependencies) {
  ModSites sites;
  sites.mod("dev.a", {"dev.b", "dev.c"});
  sites.mod("dev.b");
  sites.mod("dev.c");
  TempDir game;
  geode_loader(game.path());
  // dev.a lists dev.b before dev.c, yet dev.c is named first, because the text follows the order
  // of writing. The file list below is in alphabetical order only because files_under sorts it.
  EXPECT_EQ(outcome(index_install_work(game.path(), "dev.a", testing::gd_version("2.2"), false,
                                       sites.sources().geode)),
            "Name of dev.a, with Name of dev.c, Name of dev.b");
  EXPECT_EQ(files_under(game / "geode" / "mods"),
            (std::vector<std::string>{"dev.a.geode", "dev.b.geode", "dev.c.geode"}));
  // A failure is the Geode error's text.
  sites.no_mod("dev.gone");
  EXPECT_EQ(outcome(index_install_work(game.path(), "dev.gone", testing::gd_version("2.2"), false,
                                       sites.sources().geode)),
            "error: no dev.gone for GD 2.2 on this platform");
}

}  // namespace
}  // namespace orvik::app::mods
