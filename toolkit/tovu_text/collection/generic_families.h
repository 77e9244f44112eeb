#pragma once

#include <array>
#include <optional>
#include <string>

#include "tovu_text/collection/font_family.h"

namespace tovu_text::collection {

// The family name each generic kind stands for, when it has one.
struct GenericFamilies {
  std::array<std::optional<std::string>, 4> names;  // indexed by GenericFamily

  const std::optional<std::string>& name_for(GenericFamily kind) const {
    return names[static_cast<std::size_t>(kind)];
  }

  static GenericFamilies bundled_defaults() {
    GenericFamilies g;
    g.names[static_cast<std::size_t>(GenericFamily::SansSerif)] = "Inter";
    g.names[static_cast<std::size_t>(GenericFamily::Monospace)] = "JetBrains Mono";
    g.names[static_cast<std::size_t>(GenericFamily::SystemUi)] = "Inter";
    return g;
  }
};

}  // namespace tovu_text::collection
