/*
 * Checks which Echo build the launcher offers for an instance and how it compares with the one
 * installed. Each case sets up an instance in a temporary folder, puts a hand-made snapshot into a
 * ModsCache under the instance's game folder, and passes both with a list of releases to
 * echo_offer. describe then turns the offer into one short text, so a whole result is compared at
 * once. The first test covers the DLL build for 2.113 on Windows, the second the Geode builds,
 * which are picked by game version. Nothing is downloaded.
 */
#include "app/mods/echo.h"

#include <gtest/gtest.h>

#include "mod_fixtures.h"
#include "test_support/temp_dir.h"

namespace orvik::app::mods {
namespace {

using namespace test;
using gd::GdPlatform;
using orvik::mods::EchoRelease;
using test_support::TempDir;

// The address and digest are fixed fillers: describe prints neither, and no test here fetches the
// release.
EchoRelease build(std::string version, std::optional<std::string> description = std::nullopt) {
  return {std::move(version), std::move(description), "https://echo.test/x", "d"};
}

// Gives texts such as "dll 1.9 other", or "geode 2.0 this (Bot)" when the release has a
// description. The enum's numeric value indexes kInstalled, so the words must stay in the order of
// EchoInstalled's values.
std::string describe(const std::optional<EchoOffer>& offer) {
  if (!offer) return "none";
  static constexpr std::string_view kInstalled[] = {"nothing", "other", "this"};
  return fmt::format("{} {} {}{}", offer->dll ? "dll" : "geode", offer->release.version,
                     kInstalled[static_cast<int>(offer->installed)],
                     offer->release.description ? " (" + *offer->release.description + ")" : "");
}

TEST(EchoOffer, TheDllBuildForWindows2113) {
  struct Case {
    std::string_view label;
    std::string_view version;
    GdPlatform platform;
    std::optional<std::string> installed;  // the Echo DLL's display name in the snapshot
    std::string release;                   // the DLL build's version
    std::string expected;
  };
  // Versions compare number by number: 1.10 is newer than 1.9 because 10 > 9, though it sorts
  // first as text. Only a newer release gives "other"; an installed version that is the same or
  // newer gives "this". The two unreadable cases differ: an unreadable installed version counts as
  // nothing installed, while an unreadable release counts as no newer than what is there.
  const Case cases[] = {
      {"2.1130 writes as 2.113", "2.1130", GdPlatform::Windows, std::nullopt, "1.9",
       "dll 1.9 nothing"},
      {"2.11 isn't 2.113", "2.11", GdPlatform::Windows, std::nullopt, "1.9", "none"},
      {"not for macOS", "2.113", GdPlatform::MacOs, std::nullopt, "1.9", "none"},
      {"1.10 is newer than 1.9", "2.113", GdPlatform::Windows, "Echo v1.10", "1.9", "dll 1.9 this"},
      {"1.2 is older than 1.9", "2.113", GdPlatform::Windows, "Echo v1.2", "1.9", "dll 1.9 other"},
      {"a prefix is older", "2.113", GdPlatform::Windows, "Echo v1.9", "1.9.1", "dll 1.9.1 other"},
      {"a longer one is newer", "2.113", GdPlatform::Windows, "Echo v1.9.1", "1.9", "dll 1.9 this"},
      {"the same", "2.113", GdPlatform::Windows, "Echo v1.9", "1.9", "dll 1.9 this"},
      {"an unreadable installed version", "2.113", GdPlatform::Windows, "Echo vbeta", "1.9",
       "dll 1.9 nothing"},
      {"an unreadable release version", "2.113", GdPlatform::Windows, "Echo v1.0", "next",
       "dll next this"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const instances::Instance instance = instance_at(dir / "I", "I", c.version, c.platform);
    ModsCache cache;
    if (c.installed) {
      ModsSnapshot snapshot;
      snapshot.echo = orvik::mods::EchoDll{{*c.installed, *c.installed + ".dll", true}, false};
      cache.snapshots[instance.game_dir()] = snapshot;
    }
    // The list of Geode builds is empty, so an offer can only come from the DLL build.
    orvik::mods::EchoReleases releases{{}, build(c.release)};
    EXPECT_EQ(describe(echo_offer(releases, cache, instance, kEchoModId)), c.expected);
    // Without a DLL build there is nothing to offer.
    releases.dll.reset();
    EXPECT_EQ(describe(echo_offer(releases, cache, instance, kEchoModId)), "none");
  }
}

TEST(EchoOffer, TheGeodeBuildWhereGeodesModsAreRead) {
  struct Case {
    std::string_view label;
    std::vector<orvik::mods::GeodeModInfo> installed;
    std::optional<std::string> release_description;
    std::string expected;
  };
  auto echo_mod = [](std::string version, std::optional<std::string> description = std::nullopt) {
    orvik::mods::GeodeModInfo info;
    info.id = std::string(kEchoModId);
    info.name = "Echo";
    info.version = std::move(version);
    info.description = std::move(description);
    return info;
  };
  // It has the same version as the release offered below, so matching on the version without the
  // id would wrongly give "this".
  orvik::mods::GeodeModInfo other;
  other.id = "dev.other";
  other.version = "2.0";
  const Case cases[] = {
      {"none installed", {other}, "Bot", "geode 2.0 nothing (Bot)"},
      {"this version, leading v's dropped", {echo_mod("vv2.0")}, "Bot", "geode 2.0 this (Bot)"},
      {"another version", {echo_mod("2.0.1")}, std::nullopt, "geode 2.0 other"},
      {"the installed description fills in",
       {echo_mod("2.0", "Installed bot")},
       std::nullopt,
       "geode 2.0 this (Installed bot)"},
      {"the release's description wins",
       {echo_mod("2.0", "Installed bot")},
       "Bot",
       "geode 2.0 this (Bot)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const instances::Instance instance = instance_at(dir / "I", "I", "2.206");
    auto list = std::make_shared<std::vector<orvik::mods::GeodeMod>>();
    for (const auto& info : c.installed) {
      orvik::mods::GeodeMod mod;
      mod.info = info;
      list->push_back(std::move(mod));
    }
    ModsCache cache;
    cache.snapshots[instance.game_dir()].state = {ModsState::Geode{GeodeModList(list)}};
    // The 2.207 build comes first and a DLL build is there too. Expecting "geode 2.0" for a 2.206
    // instance therefore shows that the build is found by game version, not by position.
    orvik::mods::EchoReleases releases{
        {{"2.207", build("3.0")}, {"2.206", build("2.0", c.release_description)}}, build("1.9")};
    EXPECT_EQ(describe(echo_offer(releases, cache, instance, kEchoModId)), c.expected);
  }
  // No build for the version: nothing, not the DLL build.
  TempDir dir;
  const instances::Instance instance = instance_at(dir / "I", "I", "2.205");
  ModsCache cache;
  cache.snapshots[instance.game_dir()].state = {
      ModsState::Geode{std::make_shared<const std::vector<orvik::mods::GeodeMod>>()}};
  EXPECT_EQ(
      describe(echo_offer({{{"2.206", build("2.0")}}, build("1.9")}, cache, instance, kEchoModId)),
      "none");
}

}  // namespace
}  // namespace orvik::app::mods
