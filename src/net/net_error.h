#pragma once

#include <string>

namespace orvik::net {

// A failed web exchange or an answer that can't be used, worded for the user.
struct NetError {
  std::string text;

  std::string message() const { return text; }
  friend bool operator==(const NetError&, const NetError&) = default;
};

}  // namespace orvik::net
