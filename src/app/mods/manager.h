#pragma once

// The mod manager of the application state: which loader each instance has, the one mod install
// that may run at a time and the notice it ends in, the Echo release fetch, and the mods cache
// read again at most every 2 seconds. Main thread only; the installs and the fetch are jobs.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/activity.h"
#include "app/kept_path.h"
#include "app/messages.h"
#include "app/mods/cache.h"
#include "app/mods/echo.h"
#include "app/mods/install.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "platform/waker.h"

namespace orvik::app::mods {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct ModOptions {
  ModSources sources;
  // The Echo release fetch at start-up; tests without Echo's site turn it off.
  bool fetch_echo = true;
  // The refresh's clock; the steady clock when empty.
  Clock clock;
};

// An instance with the save folder the game uses for it now.
struct InstanceSave {
  const instances::Instance* instance = nullptr;
  std::filesystem::path save;
  // Its save has backups, or a backups folder that can't be read, as the disk had it.
  bool has_backups = false;
};

// 2.2: the versions before it are pre-Geode.
gd::GdVersion first_geode_version();

struct ModManager {
  std::optional<GeodeTask> task;
  EchoFetch echo;
  ModsCache cache;
  ModSources sources;
  Clock clock;
  // Room for the paths each refresh makes for every instance (the details pane asks for the
  // game folder every frame too): made again only when their texts change.
  KeptPath backups_path;
  mutable KeptPath game_path;
  mutable std::string geode_files;

  ModManager() = default;
  explicit ModManager(ModOptions options);

  // Geode looked for in the game folder now.
  ModLoader mod_loader(const instances::Instance& instance) const;
  // The same as the last refresh found the game folder: for the screens, which ask every pass.
  ModLoader known_loader(const instances::Instance& instance) const;
  bool installing() const { return task.has_value(); }

  // At least 2 whole seconds passed since the last refresh, or none is recorded.
  bool refresh_due() const;
  // Every frame: reads the mod state again once at least 2 whole seconds passed since the last
  // refresh, or at once when none is recorded.
  void refresh(const std::vector<InstanceSave>& instances);
  // The next frame reads every folder again.
  void force_refresh() { cache.refreshed_at.reset(); }

  // Instance::game_dir, made in game_path: read before the next call.
  const std::filesystem::path& game_dir(const instances::Instance& instance) const;

  void poll_echo(Activity& activity);
  void poll_install(Activity& activity);

  // Each refuses, without touching the game folder, while any install runs or while the
  // instance's game is open.
  std::optional<Notice> start_loader(const instances::Instance& instance,
                                     const platform::Waker& waker, bool game_open,
                                     Activity& activity);
  Notice remove_loader(const instances::Instance& instance, bool game_open);
  std::optional<Notice> start_echo_install(const instances::Instance& instance,
                                           const EchoOffer& offer, const platform::Waker& waker,
                                           bool game_open, Activity& activity);
  std::optional<Notice> start_index_install(const instances::Instance& instance,
                                            const std::string& mod_id, const std::string& mod_name,
                                            const platform::Waker& waker, bool game_open,
                                            Activity& activity);
};

}  // namespace orvik::app::mods
