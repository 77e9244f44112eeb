#pragma once

#include <filesystem>
#include <span>

namespace orvik::launch {

// Whether folder is one of the folders running games come from. Both sides are compared with
// links resolved where they can be; an unresolvable path is compared as given.
bool is_running_in(std::span<const std::filesystem::path> folders,
                   const std::filesystem::path& folder);

}  // namespace orvik::launch
