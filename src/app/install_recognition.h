#pragma once

// The build in the folder typed into the Add existing dialog, told by a background job rather
// than on the window's thread: looked at again when the typed folder changes, and at the mods
// refresh when one of its game programs changed size or time. Main thread only.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "instances/config.h"
#include "instances/existing_install.h"
#include "platform/job.h"
#include "platform/waker.h"

namespace orvik::app {

struct FolderLook {
  std::filesystem::path folder;
  std::expected<instances::InstanceConfig, instances::RecognizeError> result;
};

class InstallRecognition {
 public:
  explicit InstallRecognition(platform::Waker waker);

  // Every pass of the dialog: the folder typed now, none for an empty field. Only a folder
  // other than the last one asked for starts a look.
  void want(const std::optional<std::filesystem::path>& folder);
  // The finished look at the wanted folder; none while its first look runs.
  const FolderLook* look() const;
  // Start of every frame: takes a finished look and starts the one asked for meanwhile.
  void poll();
  // With the mods refresh: the wanted folder is looked at again, its programs read only when
  // one of them changed. A folder no pass asked for since the last recheck is let go.
  void recheck();
  bool is_looking() const { return job_.has_value(); }

  // What a look saw of the programs it may read: absent, or their size and time.
  struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct Seen {
    FolderLook look;
    std::vector<std::optional<Stamp>> stamps;
  };
  // The job's work: reads the folder's programs unless `before` saw them as they are now.
  static Seen look_at(const std::filesystem::path& folder, std::optional<Seen> before);

 private:
  void start();

  platform::Waker waker_;
  std::optional<std::filesystem::path> wanted_;
  bool asked_ = false;    // since the last recheck
  bool pending_ = false;  // a look to start once the running one ends
  std::optional<Seen> seen_;
  std::optional<platform::Job<Seen>> job_;
};

}  // namespace orvik::app
