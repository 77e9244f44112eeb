/*
 * Compares and lists folders for a search of installs, taking file system errors as error codes
 * instead of exceptions.
 */
#include "instances/install_search.h"

#include "platform/components.h"

namespace orvik::instances {

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  auto real_a = std::filesystem::canonical(a, ea);
  auto real_b = std::filesystem::canonical(b, eb);
  // canonical fails on a path that doesn't exist, so links are resolved only when both folders are
  // there.
  if (!ea && !eb) return platform::same_components(real_a, real_b);
  return platform::same_components(a, b);
}

std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // Kept apart from ec, which would end the loop.
    std::error_code type_error;
    if (it->is_directory(type_error) && !type_error) out.push_back(it->path());
  }
  return out;
}

}  // namespace orvik::instances
