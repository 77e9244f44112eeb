#include "platform/os_error.h"

#include <fmt/core.h>

namespace orvik::platform {

std::string os_error_text(std::error_code ec) {
  // The launcher's own refusals have no system number to show.
  if (ec.category() != std::system_category() && ec.category() != std::generic_category()) {
    return ec.message();
  }
  return fmt::format("{} (os error {})", ec.message(), ec.value());
}

}  // namespace orvik::platform
