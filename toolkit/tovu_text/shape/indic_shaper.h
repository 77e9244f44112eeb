#pragma once

// The Brahmic scripts of India: syllables found, reordered around their base before GSUB and
// again after the basic forms are made.

#include "tovu_text/shape/script_shaper.h"

namespace tovu_text::shape {

class IndicShaper final : public ScriptShaper {
 public:
  void collect_features(ShapePlanBuilder& builder) const override;
  NormalizationMode normalization_mode() const override { return NormalizationMode::Decompose; }
  void setup_masks(const ShapePlan& plan, const Font& font,
                   std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                   ShaperScratch& scratch) const override;
  bool after_gsub_stage(const ShapePlan& plan, const Font& font, std::size_t stage,
                        GlyphBuffer& buffer) const override;
  // Spacing marks such as the visarga take room of their own after positioning too.
  MarkZeroing mark_zeroing() const override { return MarkZeroing::Never; }
};

}  // namespace tovu_text::shape
