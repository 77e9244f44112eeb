/*
 * Renders a platform error as its kind and quoted text, escaping quotes and backslashes so that
 * a"b prints as a\"b; other characters pass unchanged.
 */
#include "tovu_platform/error.h"

#include <fmt/format.h>

namespace tovu_platform {

std::string PlatformError::debug() const {
  const char* name = kind == Kind::EventLoop        ? "EventLoop"
                     : kind == Kind::WindowCreation ? "WindowCreation"
                                                    : "Surface";
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format("{}(\"{}\")", name, quoted);
}

}  // namespace tovu_platform
