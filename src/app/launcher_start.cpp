/*
 * Puts together what a launch needs: the data folder, the claim on it, and the options with
 * overrides from the environment. The folder is claimed before the overrides are read, and a lock
 * failure travels on in the options.
 */
#include "app/launcher_start.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "net/request.h"
#include "platform/paths.h"

namespace orvik::app {

namespace {

// Each is read once, here.
std::optional<std::string> start_override(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty text counts as unset, so the value from base stays.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

LauncherStart start_launcher(AppOptions base, platform::FlockFunction flock) {
  LauncherStart start;
  start.data_dir = platform::data_dir();
  start.lock = claim_data_folder_at_start(start.data_dir, flock);
  AppOptions& options = start.options = std::move(base);
  if (auto v = start_override("ORVIK_TRUST_STORE")) {
    net::set_trust_store(std::filesystem::path(*v));
  }
  if (auto v = start_override("ORVIK_RELEASE_SITE")) options.update.site = *v;
  if (auto v = start_override("ORVIK_GEODE_API")) options.mods.sources.geode.api = *v;
  if (auto v = start_override("ORVIK_GEODE_RELEASES")) options.mods.sources.geode.releases = *v;
  if (auto v = start_override("ORVIK_ECHO_SITE")) options.mods.sources.echo.address = *v;
  if (auto v = start_override("ORVIK_DEPOT_HOST")) options.depot_source.host = *v;
  if (auto v = start_override("ORVIK_STEAM_INSTALLER")) options.wine.sources.steam_installer = *v;
  // Stays empty when the lock is held, another launcher has it or there is no data folder.
  options.lock_failure = start.lock.failure();
  return start;
}

}  // namespace orvik::app
