#pragma once

#include <filesystem>
#include <vector>

#include "instances/config.h"

namespace orvik::instances {

// A game install found on disk that no instance uses yet.
struct FoundInstall {
  std::filesystem::path folder;
  InstanceConfig config;

  friend bool operator==(const FoundInstall&, const FoundInstall&) = default;
};

// True when both paths name one folder: their resolved real paths when both resolve, else
// the paths as given, component by component.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// The entries of folder that are folders (links to folders count), in listing order.
// Unreadable entries are skipped; an unreadable folder gives nothing.
std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder);

}  // namespace orvik::instances
