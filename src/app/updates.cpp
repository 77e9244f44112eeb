/*
 * Runs the launcher's self-update as a state machine around two background jobs. `start` begins in
 * Checking, and `poll` collects the job's result and moves on to Offered or Idle. start_install
 * leaves Offered for Installing, whose result `poll` turns into a relaunch or a notice. Nothing
 * advances by itself: `poll` has to be called again and again while a job runs.
 */
#include "app/updates.h"

#include <utility>

#include "common/overloaded.h"
#include "fmt/format.h"
#include "platform/os_error.h"
#include "update/apply.h"

namespace orvik::app {

namespace stdfs = std::filesystem;

Updater Updater::start(const platform::Waker& waker, std::string site) {
  using Result = std::expected<update::Release, std::string>;
  // The job gets its own copy of `site`, since the original is moved into the Updater below.
  auto job = platform::Job<Result>::spawn(waker, [site]() -> Result {
    auto release = update::fetch_latest(site);
    if (!release) return std::unexpected(release.error().message());
    return *release;
  });
  return Updater{.state = Checking{std::move(job)}, .site = std::move(site)};
}

void Updater::poll(Activity& activity, const UpdateOptions::Relaunch& relaunch) {
  if (auto* checking = std::get_if<Checking>(&state)) {
    auto result = checking->job.take();
    if (!result) return;
    // Destroys the Checking that `checking` points to, so from here on only the local `result` may
    // be used.
    state = Idle{};
    const update::Version running = update::current_version();
    // `result` has two layers: empty means still running, while a filled one holds a release or an
    // error. A release equal to or older than the running version ends as up to date.
    if (!*result) {
      activity.push_log(fmt::format("Couldn't check for Orvik updates: {}", result->error()));
    } else if ((*result)->version > running) {
      activity.push_log(
          fmt::format("Orvik {} is out, you have {}", (*result)->version.fmt(), running.fmt()));
      state = Offered{std::move(**result)};
    } else {
      activity.push_log(fmt::format("Orvik {} is up to date", running.fmt()));
    }
  } else if (auto* installing = std::get_if<Installing>(&state)) {
    auto result = installing->job.take();
    if (!result) return;
    // Copied out first, because the next line destroys the Installing it lives in.
    const update::Version version = installing->version;
    state = Idle{};
    if (!*result) {
      activity.notice(Notice::failure(fmt::format("Couldn't update Orvik: {}", result->error())));
      return;
    }
    // `relaunch` must hold a function by now, as calling an empty std::function throws. If it
    // fails, the new copy is already installed, hence a plain notice and not a failure.
    if (auto started = relaunch(**result); !started) {
      activity.notice(Notice{fmt::format("Updated to Orvik {}. Reopen Orvik to use it ({})",
                                         version.fmt(), platform::os_error_text(started.error())),
                             false});
      return;
    }
    state = Relaunched{};
  }
}

bool Updater::start_install(const platform::Waker& waker, const stdfs::path& executable,
                            Activity& activity) {
  auto* offered = std::get_if<Offered>(&state);
  if (offered == nullptr) return false;
  // A copy, as setting Installing below destroys the Offered that holds it.
  update::Release release = offered->release;
  activity.push_log(fmt::format("Downloading Orvik {} from {}", release.version.fmt(), site));
  using Result = std::expected<stdfs::path, std::string>;
  // Taken before `release` is moved into the job.
  const update::Version version = release.version;
  auto job = platform::Job<Result>::spawn(
      waker, [release = std::move(release), executable, site = site]() -> Result {
        auto installed = update::install(release, executable, site);
        if (!installed) return std::unexpected(installed.error().message());
        return *installed;
      });
  state = Installing{std::move(job), version};
  return true;
}

// A fixed path wins over the lookup function, and the process's own lookup comes last.
std::expected<stdfs::path, std::error_code> executable_path(const UpdateOptions& options) {
  if (options.executable) return *options.executable;
  if (options.running_executable) return options.running_executable();
  return update::running_executable();
}

}  // namespace orvik::app
