#pragma once

// The self-update part of the application state: the release check at start-up, the offer of
// a newer release, the install job and the relaunch of the installed copy.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/activity.h"
#include "platform/job.h"
#include "platform/waker.h"
#include "update/release.h"
#include "update/version.h"

namespace orvik::app {

// Where the self-update looks and what it replaces; tests point these at stand-ins.
struct UpdateOptions {
  using Relaunch =
      std::function<std::expected<void, std::error_code>(const std::filesystem::path&)>;

  // The web site serving the release feed.
  std::string site = update::kSiteHost;
  // The running program; none: the path running_executable reads (/proc/self/exe).
  std::optional<std::filesystem::path> executable;
  std::function<std::expected<std::filesystem::path, std::error_code>()> running_executable;
  // Tests without a feed turn the start-up check off.
  bool check = true;
  // Starts the installed copy with this run's arguments.
  Relaunch relaunch;
};

struct Updater {
  struct Idle {};
  struct Checking {
    platform::Job<std::expected<update::Release, std::string>> job;
  };
  struct Offered {
    update::Release release;
  };
  struct Installing {
    platform::Job<std::expected<std::filesystem::path, std::string>> job;
    update::Version version;
  };
  struct Relaunched {};
  std::variant<Idle, Checking, Offered, Installing, Relaunched> state = Idle{};
  // Named in the log and in failures, whatever host the archive itself is on.
  std::string site = update::kSiteHost;

  static Updater start(const platform::Waker& waker, std::string site);
  // Collects a finished job's result: log lines, notices and the relaunch.
  void poll(Activity& activity, const UpdateOptions::Relaunch& relaunch);
  // Starts the install job when a release is on offer; false otherwise.
  bool start_install(const platform::Waker& waker, const std::filesystem::path& executable,
                     Activity& activity);

  bool installing() const { return std::holds_alternative<Installing>(state); }
  bool relaunched() const { return std::holds_alternative<Relaunched>(state); }
};

// The running program's path as the options give it, or why it can't be had.
std::expected<std::filesystem::path, std::error_code> executable_path(const UpdateOptions& options);

}  // namespace orvik::app
