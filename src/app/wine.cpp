/*
 * Sets up Wine and Steam for Windows on a background job and starts games in that prefix. The job
 * writes its progress and log lines into a shared, locked WineSetupState and wakes the main
 * thread, where `poll` moves the lines to the activity and takes the result. start_game goes
 * through its conditions in order, Wine, then Steam running, then signed in, and stops at the
 * first unmet one, mostly with a notice telling the user what to do. After that it starts the game
 * directly or, for Steam DRM, through Steam's library.
 */
#include "app/wine.h"

#include "common/try.h"
#include "fmt/format.h"
#include "format/format.h"
#include "fs/files.h"
#include "launch/wine/distribution.h"
#include "launch/wine/steam_library.h"

namespace orvik::app {

namespace fs = std::filesystem;
using launch::GameProcess;
using launch::IoError;
using launch::wine::SetupStep;
using launch::wine::SteamLibrary;
using launch::wine::WineSteam;

namespace {

// Decimal megabytes, used both for the shown text and for how often a download wakes the main
// thread.
constexpr std::uint64_t kMegabyte = 1'000'000;
constexpr std::string_view kAppIdFile = "steam_appid.txt";

WineLaunch not_started(std::optional<Notice> notice = std::nullopt) {
  return WineLaunch{WineLaunch::NotStarted{std::move(notice)}};
}

Notice plain(std::string text) {
  return Notice{std::move(text), false};
}

}  // namespace

// Without a default case, a compiler that warns about unhandled enum values points here when a
// step is added.
std::string_view setup_step_name(SetupStep step) {
  switch (step) {
    case SetupStep::DownloadingWine:
      return "Downloading Wine";
    case SetupStep::MakingPrefix:
      return "Making Orvik's Wine folder";
    case SetupStep::DownloadingSteam:
      return "Downloading Steam for Windows";
    case SetupStep::InstallingSteam:
      return "Installing Steam for Windows";
    case SetupStep::StartingSteam:
      return "Starting Steam for Windows";
  }
  return {};
}

std::string setup_step_text(SetupStep step) {
  if (step == SetupStep::DownloadingWine) {
    return fmt::format("{} {}", setup_step_name(step), launch::wine::kWineVersion);
  }
  return std::string(setup_step_name(step));
}

// Divides whole numbers, so 12,900,000 of 250,000,000 bytes reads "12 / 250 MB". A total of 0
// counts as unknown and shows only the step.
std::string WineProgress::describe() const {
  std::string text = setup_step_text(step);
  if (total && *total != 0) {
    return fmt::format("{}\u2026 {} / {} MB", text, done / kMegabyte, *total / kMegabyte);
  }
  return text + "\u2026";
}

WineSupport::WineSupport(std::optional<fs::path> data_dir, platform::Waker waker, WineHooks hooks)
    : data_dir_(std::move(data_dir)), waker_(std::move(waker)), hooks_(std::move(hooks)) {}

std::optional<Notice> WineSupport::start_setup(Activity& activity) {
  if (setup_) return Notice::failure("Setup is running");
  if (!data_dir_) return Notice::failure("Orvik can't find its data folder");
  const fs::path tools = *data_dir_ / "tools";
  const fs::path prefix = *data_dir_ / "wine";

  // The job reports its real first step at once.
  auto state = std::make_shared<WineSetupState>();
  // A setup hook replaces the whole work, and then hooks_.sources isn't used for the job.
  SetupWork work = hooks_.setup;
  if (!work) {
    launch::wine::SetupSources sources = hooks_.sources;
    // Where Steam's installer really came from goes to the activity log.
    sources.log = [state](std::string_view line) {
      // Called from the job's thread, while `poll` empties the same list on the main one.
      std::lock_guard lock(state->mutex);
      state->log.emplace_back(line);
    };
    work = [sources = std::move(sources)](const fs::path& tools, const fs::path& prefix,
                                          const launch::wine::StepCallback& on_step,
                                          const launch::wine::BytesCallback& on_bytes) {
      return launch::wine::setup_wine(tools, prefix, on_step, on_bytes, sources);
    };
  }
  // The job captures copies and the shared state, never `this`, so it touches no member of
  // WineSupport from its own thread.
  auto job = platform::Job<SetupResult>::spawn(
      waker_, [work = std::move(work), tools, prefix, state, waker = waker_] {
        auto on_step = [&](SetupStep step) {
          {
            std::lock_guard lock(state->mutex);
            // Replaces the whole progress, so a new step doesn't show the byte counts of the
            // download before it.
            state->progress = WineProgress{std::nullopt, 0, step};
          }
          // Wakes after the lock is released, so the woken thread can read the progress without
          // waiting for this one.
          waker.wake();
        };
        auto on_bytes = [&](std::uint64_t done, std::optional<std::uint64_t> total) {
          bool new_megabyte;
          {
            std::lock_guard lock(state->mutex);
            // Compares whole megabytes: going from 1,999,999 to 2,000,000 bytes wakes the main
            // thread, going on to 2,400,000 doesn't. The counts are stored either way.
            new_megabyte = done / kMegabyte != state->progress.done / kMegabyte;
            state->progress.done = done;
            state->progress.total = total;
          }
          if (new_megabyte) waker.wake();
        };
        return work(tools, prefix, on_step, on_bytes);
      });
  setup_.emplace(WineSetup{std::move(state), std::move(job)});
  activity.push_log("Setting up Wine and Steam for Windows");
  return std::nullopt;
}

void WineSupport::poll(Activity& activity) {
  if (!setup_) return;
  {
    std::vector<std::string> lines;
    {
      // The lines are swapped out under the lock and pushed after it, so the job never waits on
      // the activity log.
      std::lock_guard lock(setup_->state->mutex);
      lines.swap(setup_->state->log);
    }
    for (std::string& line : lines) activity.push_log(std::move(line));
  }
  std::optional<SetupResult> result = setup_->job.take();
  if (!result) return;
  // Until this reset, status says SettingUp and start_setup refuses a second run, even if the job
  // ended earlier.
  setup_.reset();
  if (*result) {
    activity.notice(plain("Steam for Windows is starting, sign in then press Play"));
  } else {
    activity.notice(Notice::failure(failure_text(result->error())));
  }
}

// The addition depends on the disk, not on the step that failed: when setup stops before the Wine
// folder exists, the failure is passed on unchanged.
std::string WineSupport::failure_text(std::string_view failure) const {
  // A prefix takes hundreds of megabytes: the user learns that it stays, and why.
  if (!data_dir_ || !orvik::fs::exists(*data_dir_ / "wine")) return std::string(failure);
  return fmt::format("{}. Orvik's Wine folder {} stays, and the next setup carries on from it",
                     failure, format::home_relative(*data_dir_ / "wine"));
}

// Worked out anew on each call and not cached, so a Wine that setup has just put in place is found
// without any refresh.
std::optional<WineSteam> WineSupport::steam() const {
  if (!data_dir_) return std::nullopt;
  std::optional<fs::path> wine =
      launch::wine::orvik_wine(*data_dir_ / "tools", hooks_.sources.wine_archive);
  if (!wine) return std::nullopt;
  return WineSteam{std::move(*wine), *data_dir_ / "wine"};
}

std::optional<WineProgress> WineSupport::progress() const {
  if (!setup_) return std::nullopt;
  std::lock_guard lock(setup_->state->mutex);
  return setup_->state->progress;
}

// A running setup wins over what is on disk: Steam may already be installed while the job is still
// busy, and that mustn't read as Ready.
WineStatus WineSupport::status() const {
  if (std::optional<WineProgress> p = progress()) {
    return WineStatus{WineStatus::SettingUp{p->step}};
  }
  std::optional<WineSteam> s = steam();
  if (s && s->is_steam_installed()) return WineStatus{WineStatus::Ready{}};
  return WineStatus{WineStatus::NotSetUp{}};
}

// The hook decides alone when set; otherwise no Wine means no Steam.
bool WineSupport::steam_running() const {
  if (hooks_.steam_running) return hooks_.steam_running();
  std::optional<WineSteam> s = steam();
  return s && launch::wine::wine_steam_running(s->prefix, hooks_.proc);
}

WineLaunch WineSupport::start_game(const instances::Instance& instance, bool steam_drm,
                                   launch::Notify on_exit) {
  std::optional<WineSteam> s = steam();
  // The one refusal here without a notice: the caller gets NotStarted and no text to show.
  if (!s) return not_started();
  if (!steam_running()) {
    // The press that starts Steam never goes on to the game, even when the start works; the user
    // has to press Play again.
    if (auto started = s->start_steam(); !started) {
      return not_started(Notice::failure(
          fmt::format("Couldn't start Steam for Windows: {}", started.error().message())));
    }
    return not_started(plain("Starting Steam for Windows, sign in and press Play again"));
  }
  if (!s->is_steam_signed_in()) {
    return not_started(Notice::failure("Sign in to Steam for Windows first"));
  }
  return steam_drm ? start_drm(*s, instance, std::move(on_exit))
                   : start_direct(*s, instance, std::move(on_exit));
}

WineLaunch WineSupport::start_direct(const WineSteam& steam, const instances::Instance& instance,
                                     launch::Notify on_exit) const {
  const fs::path game = instance.game_dir();
  const fs::path save = instance.folder / "save";
  // TRY leaves this lambda at the first error, so the game starts only after every step before it
  // worked. The error ends up inside Started, so a caller must check `game` even when the launch
  // isn't NotStarted.
  auto started = [&]() -> std::expected<GameProcess, IoError> {
    // An imported install is the user's own folder: nothing of ours is written into it.
    if (!instance.config.game_folder && !orvik::fs::exists(game / kAppIdFile)) {
      // Steam's library reads the app id from this file when a game isn't started by Steam itself.
      // A file already there is kept.
      TRY(orvik::fs::write_atomic(game / kAppIdFile,
                                  fmt::format("{}\n", launch::wine::kGameAppId)));
    }
    TRY(steam.install_window_fix());
    TRY(steam.link_save(save));
    return GameProcess::watch(steam.game_command(game), std::move(on_exit));
  }();
  return WineLaunch{WineLaunch::Started{std::move(started), "with Wine"}};
}

WineLaunch WineSupport::start_drm(const WineSteam& steam, const instances::Instance& instance,
                                  launch::Notify on_exit) const {
  const SteamLibrary library = SteamLibrary::in_prefix(steam.prefix);
  if (library.has_gd()) {
    launch::ProcessPoll poll = hooks_.game_poll;
    // Only a missing `found` is filled in, and the hook's other poll settings stay. The probe owns
    // copies of its paths, so it doesn't depend on this call's arguments.
    if (!poll.found) {
      poll.found = [prefix = steam.prefix, proc = hooks_.proc] {
        return launch::wine::is_steam_gd_running(prefix, proc);
      };
    }
    // As in start_direct, a failed start is returned inside Started, not as NotStarted.
    auto started = GameProcess::start_through_steam(
        steam, instance.game_dir(), instance.name.as_str(), instance.folder / "save",
        std::move(on_exit), std::move(poll));
    return WineLaunch{WineLaunch::Started{std::move(started), "through Steam for Windows"}};
  }
  // Comes before the queueing: without it, pressing Play during the install would queue it again
  // and restart Steam in the middle.
  if (library.is_installing_gd()) return not_started(plain("Steam is installing GD"));
  // Queued before the restart below, which is what sets the install going; if queueing fails,
  // Steam is left running as it was.
  if (auto queued = library.queue_gd_install(); !queued) {
    return not_started(Notice::failure(
        fmt::format("Couldn't queue the GD install: {}", queued.error().message())));
  }
  // This poll watches for Steam itself in the prefix, unlike the one above, which looks for the
  // game.
  launch::ProcessPoll poll = hooks_.restart_poll;
  if (!poll.found) {
    poll.found = [prefix = steam.prefix, proc = hooks_.proc] {
      return launch::wine::wine_steam_running(prefix, proc);
    };
  }
  steam.restart_steam([waker = waker_] { waker.wake(); }, std::move(poll));
  return not_started(plain(fmt::format(
      "{} has Steam DRM, so Steam is restarting to install GD (~250 MB). Press Play again when "
      "it's done",
      instance.config.version)));
}

}  // namespace orvik::app
