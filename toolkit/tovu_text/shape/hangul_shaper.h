#pragma once

// Korean: jamo composed into the syllables a face has, syllables taken apart into jamo where
// it lacks them, tone marks, and the jamo features.

#include "tovu_text/shape/script_shaper.h"

namespace tovu_text::shape {

class HangulShaper final : public ScriptShaper {
 public:
  void collect_features(ShapePlanBuilder& builder) const override;
  void preprocess_text(const Font& font, std::vector<ClusteredCharacter>& characters,
                       ShaperScratch& scratch) const override;
  NormalizationMode normalization_mode() const override { return NormalizationMode::Skip; }
  void setup_masks(const ShapePlan& plan, const Font& font,
                   std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                   ShaperScratch& scratch) const override;
  // A visible tone mark is moved in front of its syllable to take room there; zeroing it
  // would draw it over the syllable.
  MarkZeroing mark_zeroing() const override { return MarkZeroing::Never; }
};

}  // namespace tovu_text::shape
