/*
 * Gets a file list by running the tool and reading the file it leaves. run_listing starts the
 * process, waits on a channel that the process callback signals, and works through the drained
 * updates until the tool exits, asks for a sign-in, or the cancel flag is set. Only a successful
 * exit leads to read_listing; other outcomes become a DepotError with a message.
 */
#include "depot/manifest_listing_fetch.h"

#include <fcntl.h>

#include <chrono>
#include <optional>
#include <variant>

#include "depot/depot_process.h"
#include "fmt/format.h"
#include "format/format.h"
#include "fs/files.h"
#include "platform/fd.h"
#include "platform/os_error.h"

namespace orvik::depot {

namespace fs = std::filesystem;

// read_listing opens the file by this name, so it has to match what the tool writes: depot 12 and
// manifest 34 give "manifest_12_34.txt".
std::string listing_file_name(const gd::CatalogEntry& entry) {
  return fmt::format("manifest_{}_{}.txt", depot_of(entry.platform), entry.manifest.value);
}

namespace {

std::expected<ManifestListing, DepotError> read_listing(const DownloadRequest& request) {
  const fs::path path = request.dir / listing_file_name(request.entry);
  auto text = orvik::fs::read_file(path);
  if (!text) {
    return std::unexpected(DepotError{
        fmt::format("couldn't read {}: {}", path.native(), platform::os_error_text(text.error().code))});
  }
  auto listing = ManifestListing::from_text(*text);
  if (!listing) {
    return std::unexpected(
        DepotError{fmt::format("{} isn't a DepotDownloader file list", path.native())});
  }
  return std::move(*listing);
}

std::expected<ManifestListing, DepotError> run_listing(const fs::path& program,
                                                       const DownloadRequest& request,
                                                       const std::atomic<bool>& cancel) {
  // Works on a copy, so the caller's request keeps its own manifest_only value.
  DownloadRequest listing_request = request;
  listing_request.manifest_only = true;

  auto [wake_tx, wake_rx] = platform::channel<std::monostate>();
  // The message carries no data. It only cuts the wait below short; the updates themselves come
  // from drain().
  auto process = DepotProcess::start(
      program, listing_request,
      [wake_tx = std::move(wake_tx)]() mutable { wake_tx.send(std::monostate{}); });
  if (!process) {
    return std::unexpected(
        DepotError{fmt::format("couldn't start DepotDownloader at {}: {}", program.native(),
                               platform::os_error_text(process.error()))});
  }

  // The first failure line seen, kept because the exit update is only asked whether it succeeded.
  // A successful exit ignores it.
  std::optional<std::string> failure;
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) {
      process->cancel();
      return std::unexpected(DepotError{"cancelled"});
    }
    (void)wake_rx.recv_for(std::chrono::milliseconds(100));
    // Queued wake-ups are cleared before draining, not after, so one sent during the drain is
    // still there to end the next wait.
    while (wake_rx.try_recv()) {
    }
    for (DepotUpdate& update : process->drain()) {
      if (const DepotUpdate::Exited* exited = update.exited()) {
        if (exited->success) return read_listing(listing_request);
        return std::unexpected(
            DepotError{failure.value_or("DepotDownloader stopped before listing the files")});
      }
      const DepotEvent& event = *update.event();
      if (event.is<DepotEvent::PasswordPrompt>() || event.is<DepotEvent::CodePrompt>() ||
          event.is<DepotEvent::QrFollows>()) {
        process->cancel();
        return std::unexpected(DepotError{"Steam wants a new sign-in"});
      }
      if (const auto* f = event.get_if<DepotEvent::Failure>(); f && !failure) failure = f->line;
      // Anything else, an approval in the Steam app included, is waited out.
    }
  }
}

}  // namespace

std::expected<ManifestListing, DepotError> fetch_manifest_listing(const fs::path& program,
                                                                  const DownloadRequest& request,
                                                                  const std::atomic<bool>& cancel) {
  (void)orvik::fs::remove_all(request.dir);
  // The listing is parsed into memory before this returns, so the folder can go afterwards, on
  // failure as well as success.
  auto result = run_listing(program, request, cancel);
  (void)orvik::fs::remove_all(request.dir);
  return result;
}

}  // namespace orvik::depot
