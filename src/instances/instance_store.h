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
  std::expected<Instance, InstanceError> rename(const InstanceName& from,
                                                const InstanceName& to) const;
  std::expected<void, InstanceError> delete_instance(const InstanceName& name) const;
  std::expected<Instance, InstanceError> set_linked(const InstanceName& name, bool linked) const;
  // base, else "base (2)", "base (3)" … up to the first name no folder has; nothing once a
  // candidate isn't a valid name.
  std::optional<InstanceName> free_name(const InstanceName& base) const;

 private:
  std::filesystem::path data_dir_;
};

}  // namespace orvik::instances
