#pragma once

// The three mod installs that run as background jobs (the Geode loader, an Echo build, a mod
// from Geode's index), what the manager records while one runs, and what it knows of an
// instance's loader.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gd/platform.h"
#include "gd/version.h"
#include "instance_name.h"
#include "mods/echo_release.h"
#include "mods/geode_server.h"
#include "platform/job.h"

namespace orvik::app::mods {

// Echo's build packaged as a Geode mod installs under this id.
inline constexpr std::string_view kEchoModId = "didaz.ovar";

// Where mod installs and the Echo release fetch go. Tests point them at loopback servers.
struct ModSources {
  orvik::mods::GeodeServer geode;
  orvik::mods::EchoSite echo;
  std::string echo_mod_id = std::string(kEchoModId);
};

// The host of Echo's web site, as the user's texts name it.
std::string echo_host(const orvik::mods::EchoSite& site);

// What an instance's game folder has of Geode, as the details pane and the mods cache see it.
enum class ModLoader {
  GeodeInstalled,
  InstallingGeode,   // a loader install into this instance runs
  GeodeInstallable,  // own game folder, game files present, 2.2 or later
  NoGeode,
};

// A success text or an error text; both are sentences for the user.
using InstallResult = std::expected<std::string, std::string>;

struct ModRef {
  std::string id;
  std::string name;
};

// The one install that may run.
struct GeodeTask {
  InstanceName instance;
  std::optional<ModRef> mod;  // none for a loader install
  platform::Job<InstallResult> job;
};

// The job bodies, each with copies of everything it needs. They block: job threads only.

// The installed loader's version, with " (prerelease)" for a prerelease.
InstallResult loader_install_work(const gd::GdVersion& version, const std::filesystem::path& game,
                                  gd::GdPlatform platform, const orvik::mods::GeodeServer& server);

struct EchoInstall {
  std::filesystem::path game;
  orvik::mods::EchoRelease release;
  std::string label;  // "Echo v{}"
  bool dll = false;   // the DLL build, else the Geode-mod build
  std::string mod_id;
};

// The label, or "{label}, with Orvik Loader" when the DLL build needed the own loader to load.
InstallResult echo_install_work(const EchoInstall& install);

// The installed mods' names.
InstallResult index_install_work(const std::filesystem::path& game, const std::string& id,
                                 const gd::GdVersion& version, bool mac,
                                 const orvik::mods::GeodeServer& server);

// "A", or "A, with B, C"; the id when nothing was written.
std::string installed_names(const std::vector<std::string>& names, std::string_view id);

}  // namespace orvik::app::mods
