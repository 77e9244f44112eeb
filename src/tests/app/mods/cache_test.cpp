/*
 * Checks how the mod setup of a game folder is read from disk, and how ModsCache keeps the results
 * per game folder. Each test lays out files in a temporary directory and builds instances over
 * them. The first test calls read_mods_state directly and compares its description as text; the
 * others pass instances through refresh and then look at the snapshots. A look-up finds only what
 * the latest refresh covered, so refresh has to come first.
 */
#include "app/mods/cache.h"

#include <gtest/gtest.h>

#include <functional>

#include "instances/game_files.h"
#include "mod_fixtures.h"
#include "test_support/temp_dir.h"

namespace orvik::app::mods {
namespace {

using namespace test;
using gd::GdPlatform;
using test_support::TempDir;
using testing::write_text;

TEST(ReadModsState, TellsTheModSetupOfAGameFolder) {
  // The loader is an input that the caller has already worked out, so a case can pair it with any
  // files. The expected text is what describe makes of the state.
  struct Case {
    std::string_view label;
    std::string_view version;
    GdPlatform platform;
    ModLoader loader;
    // Receives the game folder, which already exists and is empty.
    std::function<void(const stdfs::path&)> lay_out;
    std::string expected;
  };
  const auto nothing = [](const stdfs::path&) {};
  // For Windows versions before 2.2 the files decide. The own loader leads to orvik-mods and Mega
  // Hack to extensions; with both present, extensions is read until the marker in orvik-mods says
  // it was taken over. "(files)" appears when the folder holds a game, which hidden files alone
  // don't amount to.
  const Case cases[] = {
      {"2.2 without a loader", "2.2", GdPlatform::Windows, ModLoader::GeodeInstallable, game_exe,
       "NoGeode"},
      {"pre-2.2 Windows with its game", "2.113", GdPlatform::Windows, ModLoader::NoGeode, game_exe,
       "NoLoader(files)"},
      {"pre-2.2 Windows with only hidden files", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) { write_text(g / ".DS_Store", ""); }, "NoLoader"},
      {"pre-2.2 Windows, download unfinished", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) {
         game_exe(g);
         // With the marker present the executable no longer counts as a finished game, so
         // "(files)" is dropped.
         write_text(g / instances::kDownloadMarker, "");
       },
       "NoLoader"},
      {"pre-2.2 macOS", "2.113", GdPlatform::MacOs, ModLoader::NoGeode, game_exe, "MacTooOld"},
      {"an install running into an empty folder", "2.2", GdPlatform::Windows,
       ModLoader::InstallingGeode, nothing, "Geode[]"},
      {"Geode with two mods", "2.2", GdPlatform::Windows, ModLoader::GeodeInstalled,
       [](const stdfs::path& g) {
         geode_loader(g);
         // Written in reverse, so the expected "a.mod, b.mod" shows that the list is sorted.
         geode_mod(g, "b.mod");
         geode_mod(g, "a.mod");
       },
       "Geode[a.mod, b.mod]"},
      {"Geode whose mods folder can't be listed", "2.2", GdPlatform::Windows,
       ModLoader::GeodeInstalled,
       [](const stdfs::path& g) {
         geode_loader(g);
         // A file in place of the folder makes the listing fail. That has to show as an error, not
         // as an empty list of mods.
         write_text(g / "geode" / "mods", "not a folder");
       },
       "Geode error"},
      {"the own loader", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) {
         own_loader(g);
         // Listed as "Own", without the .dll ending.
         write_text(g / "orvik-mods" / "Own.dll", "MZ");
       },
       "Dll orvik-mods[Own]"},
      {"Mega Hack", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) {
         mega_hack(g);
         write_text(g / "extensions" / "Ext.dll", "MZ");
       },
       "Dll extensions[Ext]"},
      {"both, extensions not taken over", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) {
         own_loader(g);
         mega_hack(g);
         // Each folder gets a DLL with its own name, so the result tells which of the two was
         // read.
         write_text(g / "extensions" / "Ext.dll", "MZ");
         write_text(g / "orvik-mods" / "Own.dll", "MZ");
       },
       "Dll extensions[Ext]"},
      {"both, extensions taken over", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) {
         own_loader(g);
         mega_hack(g);
         write_text(g / "orvik-mods" / "Own.dll", "MZ");
         // An empty file is enough, as its presence carries the meaning. Mega Hack is still laid
         // out here, yet orvik-mods is the folder read.
         write_text(g / "orvik-mods" / ".from-mega-hack", "");
       },
       "Dll orvik-mods[Own]"},
      {"the own loader's mods folder is a file", "2.113", GdPlatform::Windows, ModLoader::NoGeode,
       [](const stdfs::path& g) {
         own_loader(g);
         write_text(g / "orvik-mods", "");
       },
       "Dll orvik-mods error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const stdfs::path folder = dir / "instances" / "I";
    // Made before lay_out runs, because the case that lays out nothing still needs an existing
    // folder.
    stdfs::create_directories(folder / "game");
    c.lay_out(folder / "game");
    const instances::Instance instance = instance_at(folder, "I", c.version, c.platform);
    // A new reader for each case, so no archive read earlier can influence the result.
    orvik::mods::GeodeModsReader reader;
    EXPECT_EQ(describe(read_mods_state(instance, reader, c.loader, folder / "save")), c.expected);
  }
}

TEST(ModsCache, KeepsOneSnapshotPerGameFolderAndSharesTheGeodeList) {
  TempDir dir;
  // Both instances below use this as their game folder, which is what makes them share one
  // snapshot.
  const stdfs::path outside = dir / "outside";
  game_exe(outside);
  geode_loader(outside);
  geode_mod(outside, "a.mod");
  write_text(outside / ".echo" / "Echo v1.2.dll", "MZ");
  const instances::Instance first =
      instance_at(dir / "one", "One", "2.2", GdPlatform::Windows, outside);
  const instances::Instance second =
      instance_at(dir / "two", "Two", "2.2", GdPlatform::Windows, outside);
  const instances::Instance unread = instance_at(dir / "three", "Three", "2.2");

  ModsCache cache;
  // Before a refresh, mods_state falls back to "NoLoader" even though Geode files are there. Only
  // a null snapshot tells "not read yet" from a real "NoLoader".
  EXPECT_EQ(describe(cache.mods_state(first)), "NoLoader");
  EXPECT_EQ(cache.snapshot(first), nullptr);

  // The time is passed in, not taken by the cache, so refreshed_at can be compared exactly.
  const auto now = std::chrono::steady_clock::now();
  cache.refresh({{&first, dir / "one" / "save", ModLoader::GeodeInstalled},
                 {&second, dir / "two" / "save", ModLoader::GeodeInstalled}},
                now);
  EXPECT_EQ(cache.refreshed_at, now);
  EXPECT_EQ(cache.snapshots.size(), 1u);
  // Points into the cache, so it is used only up to the next refresh, which may replace the
  // snapshot.
  const ModsSnapshot* shared = cache.snapshot(first);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(cache.snapshot(second), shared);
  EXPECT_EQ(cache.snapshot(unread), nullptr);
  ASSERT_TRUE(shared->echo);
  EXPECT_EQ(shared->echo->mod.name, "Echo v1.2");
  EXPECT_FALSE(shared->mega_hack);
  // Extensions count as on when no file switches them off, even without Mega Hack.
  EXPECT_TRUE(shared->extensions_on);

  // Handed out, the list is the snapshot's own, not a copy.
  ModsState handed = cache.mods_state(second);
  const auto* geode = std::get_if<ModsState::Geode>(&handed.value);
  ASSERT_TRUE(geode && geode->mods);
  // Compares addresses, since equal contents would also pass for a copy.
  EXPECT_EQ(geode->mods->get(), std::get<ModsState::Geode>(shared->state.value).mods->get());

  // The reader is kept: unchanged archives are not opened again.
  const auto opened = cache.reader.archives_opened();
  cache.refresh({{&first, dir / "one" / "save", ModLoader::GeodeInstalled}}, now);
  EXPECT_EQ(cache.reader.archives_opened(), opened);
  // A folder no longer listed loses its snapshot.
  cache.refresh({{&unread, dir / "three" / "save", ModLoader::NoGeode}}, now);
  EXPECT_EQ(cache.snapshot(first), nullptr);
  EXPECT_NE(cache.snapshot(unread), nullptr);
}

// The look-up spells the game folder itself: it must land on the key the refresh stored,
// whatever shape the instance folder has.
TEST(ModsCache, FindsTheSnapshotOfEveryFolderShape) {
  TempDir dir;
  struct Case {
    std::string_view label;
    stdfs::path folder;
    std::optional<stdfs::path> outside;
  };
  // Each shape could spell the same game folder differently as a path, for example with a "." in
  // the middle, and so miss a key that was stored in another spelling.
  const Case cases[] = {
      {"plain folder", dir / "plain", std::nullopt},
      {"trailing separator", stdfs::path((dir / "slash").native() + "/"), std::nullopt},
      {"dot at the end", dir / "dot" / ".", std::nullopt},
      {"relative folder", stdfs::relative(dir / "rel", stdfs::current_path()), std::nullopt},
      {"game folder elsewhere", dir / "elsewhere", dir / "outside" / "game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const instances::Instance instance =
        instance_at(c.folder, "I", "2.2", GdPlatform::Windows, c.outside);
    // A second snapshot, so that a look-up can't pass by returning the only one there is.
    const instances::Instance other = instance_at(dir / "other", "O", "2.2");
    ModsCache cache;
    cache.refresh({{&instance, c.folder / "save", ModLoader::NoGeode},
                   {&other, dir / "other" / "save", ModLoader::NoGeode}},
                  std::chrono::steady_clock::now());
    ASSERT_EQ(cache.snapshots.size(), 2u);
    // Compares with the address of the entry stored under game_dir(), so an equal snapshot under
    // another key would fail.
    EXPECT_EQ(cache.snapshot(instance), &cache.snapshots.at(instance.game_dir()));
    EXPECT_NE(cache.snapshot(instance), cache.snapshot(other));
  }
}

TEST(ModsCache, SnapshotsMegaHackAndItsExtensionsSwitch) {
  TempDir dir;
  const stdfs::path folder = dir / "I";
  mega_hack(folder / "game");
  // Written after mega_hack, so this content is what the refresh reads. It names hackproldr.dll,
  // and Mega Hack is then expected to be enabled.
  write_text(folder / "game" / orvik::mods::kLoaderFile, "MZ loads hackproldr.dll");
  // Switches off the extensions alone: the checks below want Mega Hack enabled and extensions_on
  // false at once.
  write_text(folder / "game" / "extensions" / ".orvik-extensions-off", "");
  const instances::Instance instance = instance_at(folder, "I", "2.113");
  ModsCache cache;
  // The time is left at its default, as nothing here depends on it.
  cache.refresh({{&instance, folder / "save", ModLoader::NoGeode}}, {});
  const ModsSnapshot* snapshot = cache.snapshot(instance);
  ASSERT_NE(snapshot, nullptr);
  ASSERT_TRUE(snapshot->mega_hack);
  EXPECT_TRUE(snapshot->mega_hack->enabled);
  EXPECT_FALSE(snapshot->extensions_on);
  EXPECT_FALSE(snapshot->echo);
}

}  // namespace
}  // namespace orvik::app::mods
