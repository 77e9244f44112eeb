#pragma once

#include <string_view>

namespace orvik {

// Ends the program with message on standard error. For broken invariants of the program
// itself (a compiled-in table that doesn't parse), never for bad user data.
[[noreturn]] void stop(std::string_view message);

}  // namespace orvik
