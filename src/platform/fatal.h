#pragma once

#include <string_view>

namespace orvik::platform {

// Stops the launcher with a fixed explanation: for broken invariants and for the few system
// refusals nothing can recover from (a thread that cannot start).
[[noreturn]] void fatal(std::string_view message);

}  // namespace orvik::platform
