#pragma once

// Seeding a new download from the nearest installed version: DepotDownloader lists the
// release's files without fetching them, then every listed file the other instance has and
// the new folder lacks is copied over, on a thread of its own. The download's poll follows it
// through the shared state and starts the real download once an outcome is there.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "depot/download_request.h"
#include "gd/version.h"
#include "platform/waker.h"

namespace orvik::app::downloads {

// Bytes copied, or why the seeding ended early.
using SeedOutcome = std::expected<std::uint64_t, std::string>;

// The window is woken once per this many copied bytes, besides the start and end of copying.
inline constexpr std::uint64_t kSeedWakeBytes = 10'000'000;

struct SeedFolders {
  std::filesystem::path source;  // the game folder copied from
  std::filesystem::path target;  // the game folder being downloaded
};

// What the seeding thread and the download's poll share.
struct Shared {
  std::atomic<std::uint64_t> copied = 0;
  std::atomic<bool> cancel = false;
  std::atomic<bool> listed = false;  // the file list is read and copying has begun

  // Set once, at the end.
  void store(SeedOutcome outcome);
  // The outcome once it is there, moved out; nothing while the seeding runs.
  std::optional<SeedOutcome> take();

 private:
  std::mutex mutex_;
  std::optional<SeedOutcome> outcome_;
};

struct Seeding {
  gd::GdVersion from;  // the version copied from, named in the log
  std::shared_ptr<Shared> shared;

  // Runs seed on a detached thread that owns its inputs and the shared state's other half.
  // The listing request's folder is scratch space ("download-temp" in the instance folder).
  static Seeding start(std::filesystem::path program, depot::DownloadRequest listing,
                       SeedFolders folders, gd::GdVersion from, platform::Waker waker);
};

// The seeding's work: lists with the remembered sign-in (any prompt ends it), then copies.
SeedOutcome seed(const std::filesystem::path& program, const depot::DownloadRequest& listing,
                 const SeedFolders& folders, Shared& shared, const platform::Waker& waker);

}  // namespace orvik::app::downloads
