#pragma once

#include <cstdint>

#include "tovu_ui/style/theme.h"

namespace tovu_ui::style::preset {

// The toolkit's named looks. Only Carbon has tokens and rules of its own; the others stand
// for it until they are given theirs.
class Preset {
 public:
  enum Name : std::uint8_t { Linen, Carbon, Iris, Glass, RetroTerminal, Playful, HighContrast };

  // The preset's dark theme: its tokens, the derivation, then its own rules.
  static Theme dark(Name preset);
};

}  // namespace tovu_ui::style::preset
