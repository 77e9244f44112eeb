#pragma once

#include <string>

#include "tovu_platform/error.h"

namespace tovu {

// What can stop the application: the window shell's error.
struct Error {
  tovu_platform::PlatformError platform;

  std::string message() const { return platform.message(); }
  std::string debug() const { return "Platform(" + platform.debug() + ")"; }
};

}  // namespace tovu
