#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "instance_name.h"
#include "instances/config.h"
#include "instances/instance.h"
#include "instances/instance_error.h"

namespace orvik::instances {

// A rename done: the instance under its new name, and where the backups already kept under
// that name went, when there were any.
struct Renamed {
  Instance instance;
  std::optional<std::filesystem::path> set_aside;
};

// What finishing a rename that was cut short made of it.
struct CutRename {
  enum class Outcome {
    Finished,  // the instance has its new name and its backups with it
    Undone,    // it kept its old name, and its backups theirs
    Unclear,   // neither folder, or both: nothing was moved
  };
  InstanceName from;
  InstanceName to;
  Outcome outcome;
  std::optional<std::filesystem::path> set_aside;
};

// The instance folders under the data folder's "instances", one per instance, named after
// it. No cache: every call goes to the disk.
class InstanceStore {
 public:
  explicit InstanceStore(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path instances_dir() const { return data_dir_ / "instances"; }
  std::filesystem::path folder_of(const InstanceName& name) const {
    return instances_dir() / name.as_str();
  }

  // Every instance folder in path order; a broken one is listed as its error so that it
  // hides none of the others. No "instances" folder means no instances.
  std::expected<std::vector<std::expected<Instance, InstanceError>>, InstanceError> list() const;
  // The instance whose folder is folder (inside "instances").
  std::expected<Instance, InstanceError> load_folder(const std::filesystem::path& folder) const;
  std::expected<Instance, InstanceError> load(const InstanceName& name) const;
  // Makes the folder with its instance file, "save" and (without an outside game folder)
  // "game". Whatever it made is removed again when a later step fails.
  std::expected<Instance, InstanceError> create(const InstanceName& name,
                                                const InstanceConfig& config) const;
  // Takes the backups of the instance's own save along (save-backups/auto/instances/<name>), and
  // moves backups already kept under the new name aside first, so that the instance lists
  // exactly what it listed before. Every step is journalled: a rename cut short is finished or
  // undone by finish_rename, and one that fails part way is undone at once.
  std::expected<Renamed, InstanceError> rename(const InstanceName& from,
                                               const InstanceName& to) const;
  std::expected<void, InstanceError> delete_instance(const InstanceName& name) const;
  // At start, and before every change to the instances: finishes a rename the journal says was
  // cut short (the folder renamed: the backups follow) or undoes it (not renamed: backups set
  // aside come back). None without a journal. A failure leaves the journal for the next call.
  std::expected<std::optional<CutRename>, InstanceError> finish_rename() const;
  std::filesystem::path rename_journal() const;
  std::expected<Instance, InstanceError> set_linked(const InstanceName& name, bool linked) const;
  // base, else "base (2)", "base (3)" … up to the first name no folder has; nothing once a
  // candidate isn't a valid name.
  std::optional<InstanceName> free_name(const InstanceName& base) const;

 private:
  // finish_rename, its report dropped, when there is a journal to look at.
  std::expected<void, InstanceError> settle_rename() const;

  std::filesystem::path data_dir_;
};

}  // namespace orvik::instances
