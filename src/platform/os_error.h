#pragma once

#include <string>
#include <system_error>

namespace orvik::platform {

// An operating-system error as the launcher shows it: "<system message> (os error N)"; an
// error of the launcher's own kind shows its message alone.
std::string os_error_text(std::error_code ec);

}  // namespace orvik::platform
