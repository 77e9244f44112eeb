#pragma once

// The controller's side of Wine: the one-time setup of Wine and Steam for Windows as a
// background job with its progress for the status bar, how far the setup is for the launch
// logic, and starting a Windows instance under Wine, directly or, for builds with Steam DRM,
// from Steam for Windows' own library. Main thread only, but for the setup job's callbacks.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/activity.h"
#include "app/messages.h"
#include "instances/instance.h"
#include "launch/game_process.h"
#include "launch/wine/setup.h"
#include "launch/wine/steam.h"
#include "platform/job.h"
#include "platform/waker.h"

namespace orvik::app {

// A setup step's own words, without the Wine version: "Downloading Wine", "Making Orvik's Wine
// folder" …
std::string_view setup_step_name(launch::wine::SetupStep step);

// The status-bar text of a setup step: "Downloading Wine 11.21", "Making Orvik's Wine folder" …
std::string setup_step_text(launch::wine::SetupStep step);

struct WineProgress {
  std::optional<std::uint64_t> total;  // bytes of the current download, when known
  std::uint64_t done = 0;
  launch::wine::SetupStep step = launch::wine::SetupStep::MakingPrefix;

  // "Downloading Steam for Windows… 12 / 250 MB" while a download's size is known, else the
  // step's text and "…".
  std::string describe() const;

  friend bool operator==(const WineProgress&, const WineProgress&) = default;
};

struct WineStatus {
  struct NotSetUp {};
  struct SettingUp {
    launch::wine::SetupStep step;
  };
  struct Ready {};
  std::variant<NotSetUp, SettingUp, Ready> value;
};

struct WineLaunch {
  struct Started {
    std::expected<launch::GameProcess, launch::IoError> game;
    std::string route;  // "with Wine" or "through Steam for Windows"
  };
  struct NotStarted {
    std::optional<Notice> notice;
  };
  std::variant<Started, NotStarted> value;
};

using SetupResult = std::expected<void, std::string>;
// Runs the whole setup: tools folder, prefix, the step and the bytes callbacks.
using SetupWork = std::function<SetupResult(
    const std::filesystem::path&, const std::filesystem::path&, const launch::wine::StepCallback&,
    const launch::wine::BytesCallback&)>;

// What tests replace: where the setup downloads from (and so which Wine is used), the setup
// itself, and the process-list probes.
struct WineHooks {
  launch::wine::SetupSources sources = {};
  SetupWork setup = {};                      // empty: setup_wine with the sources
  std::function<bool()> steam_running = {};  // empty: the prefix's processes in `proc`
  launch::ProcessPoll restart_poll = {};     // Steam's restart after queueing the game's install
  launch::ProcessPoll game_poll = {};        // a game started through Steam
  // Where the probes left empty (and the polls without `found`) read the process list.
  std::filesystem::path proc = platform::host::kProcFolder;
};

// The running setup's state shared with its job thread.
struct WineSetupState {
  mutable std::mutex mutex;
  WineProgress progress;
  std::vector<std::string> log;  // lines for the activity log, moved there by poll
};

struct WineSetup {
  std::shared_ptr<WineSetupState> state;
  platform::Job<SetupResult> job;
};

class WineSupport {
 public:
  WineSupport(std::optional<std::filesystem::path> data_dir, platform::Waker waker,
              WineHooks hooks = {});

  // None when the setup started; else why not, as a failed notice.
  std::optional<Notice> start_setup(Activity& activity);
  // Takes a finished setup's result and queues its notice.
  void poll(Activity& activity);
  // A failed setup's notice: it says so when Orvik's Wine folder is left for the next setup,
  // which resumes from what is on disk.
  std::string failure_text(std::string_view failure) const;
  // The launcher's Wine and prefix, when that Wine is there.
  std::optional<launch::wine::WineSteam> steam() const;
  // SettingUp from start_setup until poll took the result, whenever the job ended.
  WineStatus status() const;
  // A copy of the running setup's progress, read under its lock.
  std::optional<WineProgress> progress() const;
  WineLaunch start_game(const instances::Instance& instance, bool steam_drm,
                        launch::Notify on_exit);

  // Whether Steam for Windows runs in the prefix, as the hooks tell.
  bool steam_running() const;
  // The setup downloads a Wine build (one was configured) instead of using the system's.
  bool downloads_wine() const { return hooks_.sources.wine_archive.has_value(); }
  const std::optional<std::filesystem::path>& data_dir() const { return data_dir_; }
  bool is_setting_up() const { return setup_.has_value(); }

 private:
  WineLaunch start_direct(const launch::wine::WineSteam& steam, const instances::Instance& instance,
                          launch::Notify on_exit) const;
  WineLaunch start_drm(const launch::wine::WineSteam& steam, const instances::Instance& instance,
                       launch::Notify on_exit) const;

  std::optional<std::filesystem::path> data_dir_;
  platform::Waker waker_;
  std::optional<WineSetup> setup_;
  WineHooks hooks_;
};

}  // namespace orvik::app
