/*
 * Copies the files a new download shares with an installed version, on a detached thread. That
 * thread lists, copies, stores one outcome in Shared and wakes the window, whose poll takes the
 * outcome; the counters and the cancel flag cross over as atomics.
 */
#include "app/downloads/seeding.h"

#include "depot/manifest_listing_fetch.h"
#include "depot/seed_folder.h"
#include "fmt/format.h"
#include "platform/thread.h"

namespace orvik::app::downloads {

namespace fs = std::filesystem;

void Shared::store(SeedOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_.emplace(std::move(outcome));
}

std::optional<SeedOutcome> Shared::take() {
  std::lock_guard lock(mutex_);
  std::optional<SeedOutcome> taken = std::move(outcome_);
  // Moving from an optional leaves it engaged, so without the reset a second take would return an
  // emptied outcome.
  outcome_.reset();
  return taken;
}

Seeding Seeding::start(fs::path program, depot::DownloadRequest listing, SeedFolders folders,
                       gd::GdVersion from, platform::Waker waker) {
  auto shared = std::make_shared<Shared>();
  platform::spawn_detached([program = std::move(program), listing = std::move(listing),
                            folders = std::move(folders), shared, waker = std::move(waker)] {
    SeedOutcome outcome = seed(program, listing, folders, *shared, waker);
    // Stored before the wake: a window woken earlier could poll, find nothing and go back to
    // waiting.
    shared->store(std::move(outcome));
    waker.wake();
  });
  return Seeding{std::move(from), std::move(shared)};
}

SeedOutcome seed(const fs::path& program, const depot::DownloadRequest& listing,
                 const SeedFolders& folders, Shared& shared, const platform::Waker& waker) {
  auto files = depot::fetch_manifest_listing(program, listing, shared.cancel);
  if (!files) return std::unexpected(files.error().message());

  shared.listed.store(true);
  waker.wake();
  std::uint64_t woken_at = 0;
  auto progress = [&](std::uint64_t total) {
    shared.copied.store(total);
    // With totals of 4, 11, 19 and 21 million bytes, the window wakes at 11 and at 21, since 19 is
    // only 8 past the last wake.
    if (total - woken_at >= kSeedWakeBytes) {
      woken_at = total;
      waker.wake();
    }
  };
  auto copied = depot::seed_folder(*files, folders.source, folders.target, shared.cancel, progress);
  if (!copied)
    return std::unexpected(fmt::format("couldn't copy a file: {}", copied.error().message()));
  return *copied;
}

}  // namespace orvik::app::downloads
