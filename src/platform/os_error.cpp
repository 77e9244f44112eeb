#include "platform/os_error.h"

#include <fmt/core.h>

namespace orvik::platform {

std::string os_error_text(std::error_code ec) {
  return fmt::format("{} (os error {})", ec.message(), ec.value());
}

}  // namespace orvik::platform
