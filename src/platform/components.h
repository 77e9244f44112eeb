#pragma once

#include <filesystem>

namespace orvik::platform {

// Equal paths compared component by component: repeated separators, a trailing separator
// and "." steps after the first make no difference; nothing is resolved on disk.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace orvik::platform
