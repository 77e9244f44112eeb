#pragma once

// Joining forms for Arabic and the scripts that join like it (Syriac, N'Ko, Mongolian, ...).

#include "tovu_text/shape/script_shaper.h"

namespace tovu_text::shape {

class ArabicShaper final : public ScriptShaper {
 public:
  void collect_features(ShapePlanBuilder& builder) const override;
  void setup_masks(const ShapePlan& plan, const Font& font,
                   std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                   ShaperScratch& scratch) const override;
};

}  // namespace tovu_text::shape
