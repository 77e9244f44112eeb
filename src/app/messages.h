#pragma once

#include <string>
#include <string_view>

namespace orvik::app {

// A message for the user, shown once as a toast and then kept in the activity log.
struct Notice {
  std::string text;
  bool failed = false;

  static Notice failure(std::string_view text) { return Notice{std::string(text), true}; }
};

}  // namespace orvik::app
