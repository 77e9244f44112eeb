/*
 * Fetches Echo's release list in the background and decides which build an instance is offered.
 * The fetch begins as Running, and its owner moves it on to Done when the job delivers; until then
 * there is no list to offer from. An offer prefers the Geode build when the cache has the
 * instance's Geode mods, and otherwise considers the DLL build. Each offer also says how the
 * installed Echo compares with the offered one.
 */
#include "app/mods/echo.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvik::app::mods {

namespace om = orvik::mods;

EchoFetch EchoFetch::start(const platform::Waker& waker, const om::EchoSite& site) {
  // The site is copied into the job, which may still run after the caller's reference is gone.
  return EchoFetch{Running{platform::Job<EchoFetchResult>::spawn(
      waker, [site] { return om::fetch_echo_releases(site); })}};
}

const om::EchoReleases* EchoFetch::releases() const {
  const auto* done = std::get_if<Done>(&state);
  return done ? &done->releases : nullptr;
}

namespace {

// Takes the version out of a DLL mod's name: "Echo v1.2" passes "1.2" on to be parsed. Without
// that exact prefix there is no version, and the offer then says Nothing.
std::optional<std::vector<std::uint64_t>> version_after_prefix(std::string_view text) {
  constexpr std::string_view kPrefix = "Echo v";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  return om::echo_version(text.substr(kPrefix.size()));
}

// An installed mod may call itself "v1.2" where the release says "1.2"; without this they would
// count as different.
std::string_view without_leading_v(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  return text;
}

std::optional<EchoOffer> geode_offer(const om::EchoReleases& releases,
                                     const std::vector<om::GeodeMod>& installed_mods,
                                     const instances::Instance& instance,
                                     std::string_view echo_mod_id) {
  const om::EchoRelease* release = releases.for_geode(instance.config.version);
  if (!release) return std::nullopt;
  EchoOffer offer{*release, false, EchoInstalled::Nothing};
  auto installed = std::find_if(installed_mods.begin(), installed_mods.end(),
                                [&](const om::GeodeMod& m) { return m.info.id == echo_mod_id; });
  if (installed == installed_mods.end()) return offer;
  // The release's own description wins; the installed mod's only fills a gap.
  if (!offer.release.description) offer.release.description = installed->info.description;
  // Plain text comparison: any difference gives Other, even when the installed version is the
  // newer one.
  offer.installed = without_leading_v(installed->info.version) == offer.release.version
                        ? EchoInstalled::This
                        : EchoInstalled::Other;
  return offer;
}

}  // namespace

std::optional<EchoOffer> echo_offer(const om::EchoReleases& releases, const ModsCache& cache,
                                    const instances::Instance& instance,
                                    std::string_view echo_mod_id) {
  ModsState state = cache.mods_state(instance);
  // A Geode state whose mods weren't read doesn't count here and goes on to the DLL checks.
  if (const auto* geode = std::get_if<ModsState::Geode>(&state.value); geode && geode->mods) {
    return geode_offer(releases, **geode->mods, instance, echo_mod_id);
  }
  if (instance.config.platform == gd::GdPlatform::MacOs) return std::nullopt;
  if (instance.config.version.to_string() != "2.113" || !releases.dll) return std::nullopt;
  EchoOffer offer{*releases.dll, true, EchoInstalled::Nothing};
  const ModsSnapshot* snapshot = cache.snapshot(instance);
  if (!snapshot || !snapshot->echo) return offer;
  auto have = version_after_prefix(snapshot->echo->mod.name);
  if (!have) return offer;
  // If the offered version can't be parsed there is nothing to compare with, and the installed
  // build counts as This.
  auto offered = om::echo_version(offer.release.version);
  // A shorter sequence that starts the other one is the smaller.
  if (offered &&
      std::lexicographical_compare(have->begin(), have->end(), offered->begin(), offered->end())) {
    // Installed {1, 2} against offered {1, 2, 1} lands here; installed {1, 3} is not smaller and
    // counts as This.
    offer.installed = EchoInstalled::Other;
  } else {
    offer.installed = EchoInstalled::This;
  }
  return offer;
}

}  // namespace orvik::app::mods
