#pragma once

// Runs the controller frame by frame without a window: an App built on a temporary HOME with a
// counting waker, the polls at the start of every pass, the actions a test queues in one or
// two passes applied with the answer the toolkit's once-per-frame check would give, the
// notice flush (captured as toasts) and the quit decision. Background work is waited for by
// its wake-ups, never by a sleep.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "../support/counting_waker.h"
#include "../support/files.h"
#include "app/app.h"
#include "app/frame.h"
#include "app/messages.h"
#include "instances/instance_store.h"
#include "platform/host/processes.h"
#include "platform/waker.h"
#include "test_support/temp_dir.h"

namespace orvik::app {

inline void PrintTo(const Notice& notice, std::ostream* out) {
  *out << (notice.failed ? "failure \"" : "notice \"") << notice.text << '"';
}

}  // namespace orvik::app

namespace orvik::app::test {

inline InstanceName name(std::string_view text) {
  return *InstanceName::from_str(text);
}

inline gd::GdVersion version(std::string_view text) {
  return gd::GdVersion::from_str(text).value();
}

using orvik::testing::CountingWaker;

// One of the harness's folder variables. A test's jobs can outlive it and read the
// environment from their own threads (the network library does on first use and for every
// transfer). Adding or removing a variable rebuilds the environment's array under such a
// reader, while giving an existing one a new value swaps one pointer and leaves the old text
// alive; so once set, a variable is never removed, and "unset" is the empty value, which every
// reader of these folders takes as unset.
class HarnessEnv {
 public:
  HarnessEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value ? value : "", 1);
  }
  ~HarnessEnv() { ::setenv(name_.c_str(), old_.c_str(), 1); }
  HarnessEnv(const HarnessEnv&) = delete;
  HarnessEnv& operator=(const HarnessEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
};

struct FrameResult {
  std::vector<Notice> toasts;
  std::vector<std::string> withdrawn;  // texts of notices taken down
  bool redraw = false;
  bool quit = false;

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Notice& n : toasts) out.push_back(n.text);
    return out;
  }
};

class FrameHarness {
 public:
  enum class Home { Set, Unset };

  explicit FrameHarness(Home home = Home::Set)
      : home_env_("HOME", home == Home::Set ? (temp_ / "home").c_str() : nullptr),
        data_env_("XDG_DATA_HOME", home == Home::Set ? (temp_ / "xdg").c_str() : nullptr) {
    if (home == Home::Set) std::filesystem::create_directories(temp_ / "home");
    // No real process list: a test sets the running games it wants.
    options.game_dirs =
        [running =
             running_]() -> std::expected<std::vector<std::filesystem::path>, std::error_code> {
      std::lock_guard lock(running->mutex);
      if (running->error) return std::unexpected(*running->error);
      return running->dirs;
    };
    options.running_games_interval = std::chrono::milliseconds(5);
    options.processes = [running = running_]()
        -> std::expected<std::vector<platform::host::ProcessInfo>, std::error_code> {
      std::lock_guard lock(running->mutex);
      return running->processes;
    };
    // Opening is started and never waited for: a stand-in that does nothing.
    options.opener = "true";
    // No release feed, and a program of its own to replace.
    options.update.check = false;
    options.update.executable = temp_ / "bin" / "orvik";
    // No Echo site: a test that wants Echo's releases serves them and turns the fetch on.
    options.mods.fetch_echo = false;
  }

  std::filesystem::path home() const { return temp_ / "home"; }
  std::filesystem::path data() const { return temp_ / "xdg" / "orvik"; }
  std::filesystem::path scratch() const { return temp_ / "scratch"; }

  // The App is built at first use, so a test lays out its files first.
  App& app() {
    if (!app_) app_ = std::make_unique<App>(wakes.waker(), options);
    return *app_;
  }

  // One frame; passes[i] holds what the screens queue in pass i (at most two passes).
  FrameResult frame(const std::vector<std::vector<Action>>& passes) {
    App& controller = app();
    FrameResult result;
    bool asked = false;
    auto once_per_frame = [&] { return !std::exchange(asked, true); };
    for (const std::vector<Action>& pass : passes) {
      poll_controller(controller);
      std::vector<Action> queued = pass;
      Applied applied = apply_actions(controller, queued, selected, once_per_frame);
      for (Notice& n : applied.toasts) result.toasts.push_back(std::move(n));
      for (std::string& text : applied.withdrawn) result.withdrawn.push_back(std::move(text));
      result.redraw = result.redraw || applied.redraw;
    }
    result.quit = controller.quit_requested();
    return result;
  }
  FrameResult frame(std::vector<Action> actions = {}) {
    return frame(std::vector<std::vector<Action>>{std::move(actions)});
  }

  // Sets the folders running games come from and waits until the controller's watcher has
  // seen them.
  void set_running_games(std::vector<std::filesystem::path> dirs) {
    App& controller = app();
    {
      std::lock_guard lock(running_->mutex);
      running_->dirs = dirs;
    }
    for (;;) {
      int seen = wakes.count();
      if (controller.play.running.game_dirs() == dirs || !wakes.wait_for(seen + 1)) break;
    }
  }

  // The processes Play finds running when it looks, from now on.
  void set_processes(std::vector<platform::host::ProcessInfo> processes) {
    std::lock_guard lock(running_->mutex);
    running_->processes = std::move(processes);
  }

  // From now on the process list can't be read (the watcher then sees no game).
  void fail_game_dirs(std::error_code error) {
    std::lock_guard lock(running_->mutex);
    running_->error = error;
  }

  AppOptions options;
  std::optional<std::string> selected;
  CountingWaker wakes;

 private:
  struct Running {
    std::mutex mutex;
    std::vector<std::filesystem::path> dirs;
    std::optional<std::error_code> error;
    std::vector<platform::host::ProcessInfo> processes;
  };
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
  test_support::TempDir temp_;
  HarnessEnv home_env_;
  HarnessEnv data_env_;
  std::unique_ptr<App> app_;
};

// An instance made by the store, as if an earlier run had created it.
inline void make_instance(FrameHarness& h, std::string_view instance, std::string_view v,
                          gd::GdPlatform platform = gd::GdPlatform::Windows, bool linked = false) {
  auto made = instances::InstanceStore(h.data()).create(
      name(instance), instances::InstanceConfig{.version = version(v),
                                                .game_folder = std::nullopt,
                                                .platform = platform,
                                                .linked = linked});
  ASSERT_TRUE(made.has_value()) << made.error().message();
}

// Steam's copy of the game with its Proton prefix, so the main save exists, holding one save
// file with these bytes.
inline std::filesystem::path make_main_save(FrameHarness& h, std::string_view bytes) {
  std::filesystem::path steam = h.home() / ".local/share/Steam";
  orvik::testing::write_text(steam / "steamapps/appmanifest_322170.acf",
                             "\"AppState\"\n{\n\t\"installdir\"\t\"Geometry Dash\"\n}\n");
  std::filesystem::create_directories(steam / "steamapps/common/Geometry Dash");
  std::filesystem::path save = steam /
                               "steamapps/compatdata/322170/pfx/drive_c/users/steamuser/AppData/"
                               "Local/GeometryDash";
  orvik::testing::write_text(save / "CCGameManager.dat", bytes);
  return save;
}

// A started game of the instance, recorded as the play session records it.
inline void record_game(App& app, std::string_view instance, bool save_swapped = false) {
  app.play.game = Game{.name = name(instance),
                       .game_folder = "/nowhere",
                       .started = {},
                       .started_wall = {},
                       .exited = std::make_shared<std::atomic<bool>>(false),
                       .save_swapped = save_swapped,
                       .wine = false};
}

}  // namespace orvik::app::test
