#pragma once

#include <string>

namespace orvik::depot {

// A DepotDownloader run that failed in a way only its text tells: worded for the user.
struct DepotError {
  std::string text;

  std::string message() const { return text; }
  friend bool operator==(const DepotError&, const DepotError&) = default;
};

}  // namespace orvik::depot
