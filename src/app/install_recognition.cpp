/*
 * Recognizes the build in a wanted folder on a background job and keeps the last result. want and
 * recheck start a look, or mark one pending while a job runs; poll stores the finished result and
 * then starts the pending one. A result for an earlier folder may be stored, but look hides it
 * because the folders differ.
 */
#include "app/install_recognition.h"

#include <system_error>
#include <utility>

namespace orvik::app {

namespace fs = std::filesystem;

namespace {

// Nullopt covers a missing program as well as one that vanishes between these calls.
std::optional<InstallRecognition::Stamp> stamp_of(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  InstallRecognition::Stamp stamp;
  stamp.size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  stamp.time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return stamp;
}

}  // namespace

InstallRecognition::InstallRecognition(platform::Waker waker) : waker_(std::move(waker)) {}

InstallRecognition::Seen InstallRecognition::look_at(const fs::path& folder,
                                                     std::optional<Seen> before) {
  std::vector<std::optional<Stamp>> stamps;
  for (const fs::path& program : instances::install_programs(folder)) {
    stamps.push_back(stamp_of(program));
  }
  // Stamped before the read: a change while reading shows as a new stamp at the next look.
  if (before && before->look.folder == folder && before->stamps == stamps) return *before;
  return Seen{FolderLook{folder, instances::recognize_install(folder)}, std::move(stamps)};
}

void InstallRecognition::want(const std::optional<fs::path>& folder) {
  asked_ = true;
  if (folder == wanted_) return;
  wanted_ = folder;
  if (!wanted_) return;
  if (job_) {
    pending_ = true;
  } else {
    start();
  }
}

const FolderLook* InstallRecognition::look() const {
  if (!wanted_ || !seen_ || seen_->look.folder != *wanted_) return nullptr;
  return &seen_->look;
}

void InstallRecognition::poll() {
  // Stored before the next start, which can then pass it on as the earlier look.
  if (std::optional<Seen> done = platform::take_result(job_)) seen_ = std::move(*done);
  if (!job_ && pending_) {
    pending_ = false;
    if (wanted_) start();
  }
}

void InstallRecognition::recheck() {
  // A job still running isn't stopped; its late result stays hidden while no folder is wanted.
  if (!std::exchange(asked_, false)) {
    wanted_.reset();
    pending_ = false;
    seen_.reset();
    return;
  }
  if (!wanted_) return;
  if (job_) {
    pending_ = true;
  } else {
    start();
  }
}

void InstallRecognition::start() {
  std::optional<Seen> before;
  if (seen_ && seen_->look.folder == *wanted_) before = seen_;
  // The job gets its own copies, so it shares no members with the main thread.
  job_ =
      platform::Job<Seen>::spawn(waker_, [folder = *wanted_, before = std::move(before)]() mutable {
        return look_at(folder, std::move(before));
      });
}

}  // namespace orvik::app
