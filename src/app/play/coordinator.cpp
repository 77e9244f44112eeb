#include "app/play/coordinator.h"

#include <chrono>
#include <variant>

#include "app/mods/coordinator.h"
#include "app/play/crash_log.h"
#include "app/saves.h"
#include "common/overloaded.h"
#include "fmt/format.h"
#include "format/format.h"
#include "instances/save_backup.h"
#include "launch/game_process.h"
#include "launch/running_games.h"
#include "platform/host/processes.h"

namespace orvik::app {

namespace fs = std::filesystem;
using instances::Instance;
using launch::GameProcess;
using launch::IoError;

namespace {

// A game that ends sooner than this most likely never got past Steam's check.
constexpr std::chrono::seconds kQuickExit(8);

// The Play action's words for a setup step: the Wine download without its version.
std::string setup_notice_text(launch::wine::SetupStep step) {
  if (step == launch::wine::SetupStep::DownloadingWine) return "Downloading Wine\u2026";
  return setup_step_text(step) + "\u2026";
}

// The Wine prefix the route runs the instance in, where its save lives while it runs.
std::optional<fs::path> route_prefix(const App& app, const Instance& instance, LaunchRoute route) {
  switch (route) {
    case LaunchRoute::Wine:
    case LaunchRoute::WineThroughSteam:
      if (std::optional<launch::wine::WineSteam> steam = app.wine.steam()) return steam->prefix;
      return std::nullopt;
    case LaunchRoute::Proton:
      if (std::optional<fs::path> data = proton_compat_data(
              app.play.environment, instance, plays_on_main_save(app.play.environment, instance))) {
        return *data / "pfx";
      }
      return std::nullopt;
    case LaunchRoute::Native:
      return std::nullopt;
  }
  return std::nullopt;
}

// A copy of the game runs, started outside the launcher, from the instance's game folder or in
// the prefix this run would use: a second copy on the same save would lose one copy's progress
// when both write it as they close. The process list read now decides, not the watcher's last
// look, which may be two seconds old; only when the list can't be read does that look count.
bool game_runs_outside(const App& app, const Instance& instance, LaunchRoute route) {
  if (app.play.game && app.play.game->name == instance.name) return true;
  auto listed = app.options.processes();
  if (!listed) return is_game_open(app, instance);
  const fs::path game = instance.game_dir();
  if (launch::is_running_in(platform::host::game_dirs_in(*listed), game)) return true;
  const std::optional<fs::path> prefix = route_prefix(app, instance, route);
  if (!prefix) return false;
  for (const platform::host::ProcessInfo& process : *listed) {
    if (!platform::host::windows_game_dir(process)) continue;
    if (platform::host::in_wine_prefix(process, *prefix)) return true;
    // The same prefix reached through a link.
    if (process.wine_prefix) {
      const fs::path named(*process.wine_prefix);
      if (launch::is_running_in(std::span(&named, 1), *prefix)) return true;
    }
  }
  return false;
}

}  // namespace

LaunchReadiness launch_readiness(const App& app, const Instance& instance) {
  using R = LaunchReadiness;
  const PlaySession& play = app.play;
  const WineSupport& wine = app.wine;
  if (instance.config.platform == gd::GdPlatform::MacOs) {
    return R{R::Blocked{gd::is_before_2_2(instance.config.version)
                            ? LaunchBlocker::EncryptedMacBuild
                            : LaunchBlocker::NeedsMac}};
  }
  auto steam_drm = [&] { return play.readiness.game_has_steam_drm(instance); };
  if (play.environment.proton) {
    return steam_drm() ? R{R::Blocked{LaunchBlocker::SteamDrm}} : R{R::Ready{LaunchRoute::Proton}};
  }
  if (std::optional<WineProgress> setup = wine.progress()) return R{R::SettingUpWine{setup->step}};
  bool installed = play.readiness.wine_installed([&] {
    std::optional<launch::wine::WineSteam> steam = wine.steam();
    return steam && steam->is_steam_installed();
  });
  if (!installed) return R{R::NeedsWine{}};
  return R{R::Ready{steam_drm() ? LaunchRoute::WineThroughSteam : LaunchRoute::Wine}};
}

std::optional<Notice> start_game(App& app, const InstanceName& name) {
  const Instance* found = app.library.find(name);
  if (!found) return Notice::failure(fmt::format("There is no instance called \"{}\"", name));
  const Instance instance = *found;
  using R = LaunchReadiness;
  return std::visit(
      common::Overloaded{
          [&](const R::NeedsWine&) { return app.wine.start_setup(app.activity); },
          [&](const R::SettingUpWine& s) -> std::optional<Notice> {
            return Notice{setup_notice_text(s.step), false};
          },
          [&](const R::Blocked& b) -> std::optional<Notice> {
            return Notice::failure(launch_blocker_message(b.blocker, instance.config.version));
          },
          [&](const R::Ready& r) -> std::optional<Notice> {
            if (game_runs_outside(app, instance, r.route)) {
              return Notice::failure("Close Geometry Dash first");
            }
            return play::start_ready(app, instance, r.route);
          },
      },
      launch_readiness(app, instance).value);
}

namespace play {

namespace {

struct Started {
  std::expected<GameProcess, IoError> game;
  std::string route;
  bool save_swapped = false;
};

// The route itself: a started game (or the error of starting it), or the notice that ends
// the action before anything started.
std::variant<Started, std::optional<Notice>> start_route(App& app, const Instance& instance,
                                                         LaunchRoute route) {
  launch::Notify notify = [waker = app.waker] { waker.wake(); };
  // An imported install is the user's own folder: nothing of ours is written into it.
  const bool write_app_id = !instance.config.game_folder;
  switch (route) {
    case LaunchRoute::Wine:
    case LaunchRoute::WineThroughSteam: {
      WineLaunch launch =
          app.wine.start_game(instance, route == LaunchRoute::WineThroughSteam, std::move(notify));
      if (auto* started = std::get_if<WineLaunch::Started>(&launch.value)) {
        return Started{std::move(started->game), std::move(started->route)};
      }
      return std::get<WineLaunch::NotStarted>(std::move(launch.value)).notice;
    }
    case LaunchRoute::Native: {
      if (auto notice = steam_needed_notice(app.options.steam_running, app.options.opener)) {
        return notice;
      }
      auto swapped =
          swap_save_in(app, instance, plays_on_main_save(app.play.environment, instance));
      if (!swapped) return Notice::failure(swapped.error());
      const fs::path game = instance.game_dir();
      auto started = instance.config.platform == gd::GdPlatform::MacOs
                         ? GameProcess::start_mac(game, std::move(notify))
                         : GameProcess::start_windows(game, write_app_id, std::move(notify));
      return Started{std::move(started), "as a native app", *swapped};
    }
    case LaunchRoute::Proton: {
      const bool main_save = plays_on_main_save(app.play.environment, instance);
      if (main_save) {
        // A swap left by an earlier run goes back before the game opens the main save.
        auto swapped = swap_save_in(app, instance, true);
        if (!swapped) return Notice::failure(swapped.error());
      }
      std::optional<launch::LaunchRequest> request =
          proton_request(app.play.environment, instance, main_save);
      if (!request) {
        return Notice::failure(
            launch_blocker_message(LaunchBlocker::NoProton, instance.config.version));
      }
      return Started{GameProcess::start(*request, write_app_id, std::move(notify)),
                     fmt::format("with {}", launch::kProtonName)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Notice> start_ready(App& app, const Instance& instance, LaunchRoute route) {
  // A rename cut short takes its backups along first, so the new one joins them. One that can't
  // be finished yet doesn't stop the game: what is backed up meanwhile is merged in later.
  app.library.finish_cut_rename(app.activity, CutRenameFailure::Log);
  // The backup goes where that save's backups are listed and restored from.
  if (std::optional<fs::path> backups = backups_dir(app, instance)) {
    const fs::path save = gd_save_dir(app, instance);
    if (auto notice = finish_cut_restore(app, save, "Didn't start")) return notice;
    auto backed_up = instances::save_backup::back_up_save(save, *backups, instance.config.version);
    if (!backed_up) {
      return Notice::failure(fmt::format("Didn't start, couldn't back up the save in {}: {}",
                                         format::path_text(save), backed_up.error().message()));
    }
    if (*backed_up) {
      app.activity.push_log(
          fmt::format("Backed up the save to {}", format::path_text(**backed_up)));
    }
  }
  if (auto notice = ensure_echo_loads(app, instance)) return notice;

  auto outcome = start_route(app, instance, route);
  if (auto* notice = std::get_if<std::optional<Notice>>(&outcome)) return std::move(*notice);
  Started& started = std::get<Started>(outcome);
  if (!started.game) {
    // The usual save goes back before anyone is told.
    if (started.save_swapped) finish_save_swap(app);
    return Notice::failure(
        fmt::format("Couldn't start the game: {}", started.game.error().message()));
  }
  app.activity.push_log(fmt::format("Starting \"{}\" (Geometry Dash {}) {}", instance.name,
                                    instance.config.version, started.route));
  const bool wine = route == LaunchRoute::Wine || route == LaunchRoute::WineThroughSteam;
  app.play.started(instance, *started.game, started.save_swapped, wine, app.options.play_clock);
  return std::nullopt;
}

void poll_exited_game(App& app) {
  if (!app.play.game || !app.play.game->exited->load(std::memory_order_acquire)) return;
  const Game game = std::move(*app.play.game);
  app.play.game.reset();
  const auto ran = std::chrono::duration_cast<std::chrono::seconds>(
      app.options.play_clock.steady() - game.started);
  if (std::optional<fs::path> log = new_crash_log(game.game_folder, game.started_wall)) {
    app.activity.notice(Notice::failure(
        fmt::format("{} crashed. Its crash log is {}", game.name, format::home_relative(*log))));
  } else {
    std::optional<std::string_view> hint;
    if (ran < kQuickExit) {
      if (game.wine) {
        hint = app.wine.steam_running() ? "Is Steam signed in?" : "Steam for Windows isn't running";
      } else {
        auto steam = steam_running(app.options.steam_running);
        if (!steam) {
          hint = "Is Steam running?";
        } else if (!*steam) {
          hint = "Steam isn't running";
        }
      }
    }
    if (hint) {
      app.activity.notice(
          Notice::failure(fmt::format("{} closed within seconds. {}", game.name, *hint)));
    } else {
      app.activity.push_log(fmt::format("\"{}\" closed", game.name));
    }
  }
  if (game.save_swapped) finish_save_swap(app);
}

}  // namespace play

}  // namespace orvik::app
