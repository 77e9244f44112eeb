#pragma once

#include <cstdint>
#include <string>

namespace tovu_platform {

// What stopped the window shell. The message is the windowing library's own text.
struct PlatformError {
  enum class Kind : std::uint8_t { EventLoop = 0, WindowCreation = 1, Surface = 2 };
  Kind kind = Kind::EventLoop;
  std::string text;

  std::string message() const { return text; }
  // `EventLoop("text")`
  std::string debug() const;

  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

}  // namespace tovu_platform
