/*
 * Renders an error code as its message plus its number.
 */
#include "format/os_error.h"

#include <fmt/core.h>

namespace orvik::format {

std::string os_error_text(std::error_code ec) {
  return fmt::format("{} (os error {})", ec.message(), ec.value());
}

}  // namespace orvik::format
