/*
 * Runs at most one transfer and one fetch of DepotDownloader, both started by user actions and
 * polled from then on. When the tool is missing, fetch_tool parks the wanted download beside the
 * job; poll_tool stores the path and hands that download back, so the caller can pass it to start.
 * The start method either launches DepotDownloader or, for a remembered user and an empty folder,
 * begins by copying from the instance seed_for picked. After that, poll moves the transfer's lines
 * into the activity log and drops the transfer once it has an outcome.
 */
#include "app/downloads/downloads.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "depot/download_request.h"
#include "fmt/format.h"
#include "format/format.h"
#include "platform/os_error.h"

namespace orvik::app::downloads {

namespace fs = std::filesystem;
using instances::Instance;

namespace {

// Goes only into fetch_tool's log line; what is fetched depends on `source`.
constexpr std::string_view kToolVersion = "3.4.0";

std::string_view platform_text(gd::GdPlatform platform) {
  return platform == gd::GdPlatform::Windows ? "Windows" : "macOS";
}

}  // namespace

// Reads a version as a decimal number, so that 2.113 lies between 2.1 and 2.2. An empty fraction
// counts as 0, and text that doesn't parse completely gives 0, which puts it far from real
// versions in seed_for.
double as_decimal(const gd::GdVersion& version) {
  std::string text =
      fmt::format("{}.{}", version.major, version.fraction.empty() ? "0" : version.fraction);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// One pass that keeps the nearest candidate so far. For a wanted 2.2 with 2.1 and 2.113 installed,
// the distances are about 0.1 and 0.087, so 2.113 wins.
const Instance* seed_for(const Instance& instance, const std::vector<const Instance*>& candidates) {
  const fs::path target = instance.game_dir();
  const double wanted = as_decimal(instance.config.version);
  const Instance* best = nullptr;
  double best_distance = 0;
  for (const Instance* candidate : candidates) {
    if (candidate->name == instance.name) continue;
    if (candidate->config.platform != instance.config.platform) continue;
    if (candidate->files != instances::GameFiles::Present) continue;
    // An instance that shares this game folder has nothing to give: source and target would be the
    // same.
    if (candidate->game_dir() == target) continue;
    double distance = std::fabs(as_decimal(candidate->config.version) - wanted);
    // On equal distances only a strictly higher version replaces the best, so of two instances
    // with the same version the first listed stays.
    bool better = !best || distance < best_distance ||
                  (distance == best_distance && candidate->config.version > best->config.version);
    if (better) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<Notice> Downloads::start(std::optional<std::string> user,
                                       std::optional<std::string> password,
                                       const Instance& instance, const gd::CatalogEntry& entry,
                                       const Instance* seed, const platform::Waker& waker,
                                       Activity& activity) {
  // These refusals come before anything is prepared on disk, so they leave the instance as it was.
  if (current) return Notice::failure("A download is running");
  if (!tool) return Notice::failure("DepotDownloader not found");
  if (auto problem = user ? depot::username_problem(*user) : std::nullopt) {
    return Notice::failure(std::move(*problem));
  }

  // Read before mark_download_started, which prepares the folder and could change the answer. An
  // instance with its own game_folder set is never seeded, even when that folder is empty.
  const bool was_empty = !instance.config.game_folder && instance.has_empty_game_dir();
  if (auto marked = instance.mark_download_started(); !marked) {
    return Notice::failure(fmt::format("Couldn't prepare {}: {}",
                                       format::path_text(instance.game_dir()),
                                       platform::os_error_text(marked.error())));
  }

  // The request carries no password; a typed one travels in SignIn and is written to the tool when
  // it prompts. Without a user the sign-in falls back to a QR code, even if a password was given.
  depot::DownloadRequest request{.entry = entry,
                                 .dir = instance.game_dir(),
                                 .username = user,
                                 .remember_password = true,
                                 .qr = !user,
                                 .manifest_only = false};
  const std::string_view os = platform_text(entry.platform);

  // Seeding needs a sign-in that DepotDownloader remembers, because the listing run can't answer a
  // prompt. A typed password therefore goes straight to the full download.
  if (user && !password && was_empty && seed) {
    // The listing gets a scratch folder of its own, so that run writes nothing into the game
    // folder that is about to be filled.
    depot::DownloadRequest listing{.entry = entry,
                                   .dir = instance.folder / "download-temp",
                                   .username = user,
                                   .remember_password = true,
                                   .qr = false,
                                   .manifest_only = false};
    activity.push_log(fmt::format("Downloading {} {} into \"{}\" as {}, copying from \"{}\" ({})",
                                  entry.version, os, instance.name, *user, seed->name,
                                  seed->config.version));
    Seeding seeding = Seeding::start(*tool, std::move(listing),
                                     SeedFolders{seed->game_dir(), instance.game_dir()},
                                     seed->config.version, waker);
    // The real request waits inside the phase, and Download::poll starts it when the seeding ends.
    // A tool that can't be started then shows up as a failed outcome, not as a notice from here.
    current.emplace(instance.name, entry.version, SignIn{SignIn::User{*user}},
                    SeedingPhase{std::move(seeding), DepotStart{*tool, std::move(request), waker}});
    return std::nullopt;
  }

  auto process = depot::DepotProcess::start(*tool, request, waker);
  if (!process) {
    return Notice::failure(fmt::format("Couldn't start DepotDownloader at {}: {}",
                                       format::path_text(*tool),
                                       platform::os_error_text(process.error())));
  }
  activity.push_log(fmt::format("Downloading {} {} into \"{}\" {}", entry.version, os,
                                instance.name,
                                user ? fmt::format("as {}", *user) : "signing in with a QR code"));
  SignIn sign_in{SignIn::Qr{}};
  if (user && password) {
    sign_in.value = SignIn::UserAndPassword{*user, std::move(*password)};
  } else if (user) {
    sign_in.value = SignIn::User{*user};
  }
  current.emplace(instance.name, entry.version, std::move(sign_in), std::move(*process));
  return std::nullopt;
}

std::optional<Notice> Downloads::fetch_tool(const InstanceName& name,
                                            std::optional<Credentials> credentials,
                                            const platform::Waker& waker, Activity& activity) {
  if (tool_fetch) return Notice::failure("DepotDownloader is downloading");
  if (!tools_dir) return Notice::failure("DepotDownloader not found");
  auto job = spawn_fetch_tool(*tools_dir, waker, source);
  activity.push_log(fmt::format("Downloading DepotDownloader {}", kToolVersion));
  tool_fetch = WaitingDownload{name, std::move(credentials), std::move(job)};
  return std::nullopt;
}

std::optional<ToolArrived> Downloads::poll_tool(Activity& activity) {
  if (!tool_fetch) return std::nullopt;
  // Empty until the job is done. The inner value is then the path or the error text, hence the
  // double dereference below.
  std::optional<ToolFetch> fetched = platform::take_result(tool_fetch->job);
  if (!fetched) return std::nullopt;
  // The slot is freed before the result is looked at, so a failed fetch can be tried again. On
  // failure the waiting download and its typed credentials are dropped with `waiting`.
  WaitingDownload waiting = std::move(*tool_fetch);
  tool_fetch.reset();
  if (!*fetched) {
    std::string hint;
    if (tools_dir) hint = fmt::format(" Or put it in {} yourself", format::path_text(*tools_dir));
    activity.notice(Notice::failure(
        fmt::format("Couldn't get DepotDownloader: {}.{}", fetched->error(), hint)));
    return std::nullopt;
  }
  activity.push_log(fmt::format("Got DepotDownloader ({})", format::path_text(**fetched)));
  // Set before the waiting download is returned, since start refuses to run without it.
  tool = std::move(**fetched);
  return ToolArrived{std::move(waiting.name), std::move(waiting.credentials)};
}

std::optional<DownloadUpdate> Downloads::poll(Activity& activity) {
  if (!current) return std::nullopt;
  std::vector<std::string> lines;
  std::optional<Outcome> outcome = current->poll(lines);
  // Copies the name and the remembered user out of the transfer, because the reset below destroys
  // it. Without an outcome the update still goes out, so the window sees the state on every poll.
  DownloadUpdate update{current->name, current->remembered_user, std::move(outcome), current->qr};
  for (std::string& line : lines) activity.push_log(std::move(line));
  if (update.outcome) current.reset();
  return update;
}

}  // namespace orvik::app::downloads
