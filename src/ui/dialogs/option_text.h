#pragma once

// The texts the choice widgets fall back on for the launcher's own value types (found by
// argument-dependent lookup). The dialogs always give labels; these only satisfy the widgets.

#include <string>

#include "gd/platform.h"
#include "gd/version.h"
#include "settings.h"

namespace orvik::gd {

inline std::string debug_text(GdPlatform platform) {
  return std::string(debug_name(platform));
}
inline std::string debug_text(const GdVersion& version) {
  return version.debug();
}

}  // namespace orvik::gd

namespace orvik {

inline std::string debug_text(NewInstanceSave mode) {
  return std::string(to_string(mode));
}

}  // namespace orvik
