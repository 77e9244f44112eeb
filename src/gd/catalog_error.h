#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "gd/platform.h"
#include "gd/version.h"

namespace orvik::gd {

// Why the release table's text is bad. A defect of the program, shown only when it stops.
struct CatalogError {
  struct Invalid {
    std::size_t line_number = 0;
    std::string reason;
    friend bool operator==(const Invalid&, const Invalid&) = default;
  };
  struct Duplicate {
    std::size_t line_number = 0;
    std::size_t first_line_number = 0;
    GdVersion version;
    GdPlatform platform = GdPlatform::Windows;
    friend bool operator==(const Duplicate&, const Duplicate&) = default;
  };
  std::variant<Invalid, Duplicate> value;

  // Invalid { line_number: 3, reason: "..." }
  std::string message() const;
  friend bool operator==(const CatalogError&, const CatalogError&) = default;
};

}  // namespace orvik::gd
