#include "platform/components.h"

#include <string_view>
#include <vector>

namespace orvik::platform {
namespace {

std::vector<std::string_view> components(const std::string& path) {
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  if (rest.starts_with('/')) parts.push_back("/");
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    // A leading "." of a relative path is kept ("./a" is not "a"), later ones are no steps.
    if (part == "." && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a.native()) == components(b.native());
}

}  // namespace orvik::platform
