#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_text/font.h"
#include "tovu_text/glyph_buffer.h"
#include "tovu_text/shape/indic_config.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// The position each consonant glyph takes from the font's below and post-base forms, kept for
// one run: a paragraph repeats few consonants, and each answer costs six substitution probes.
class ConsonantPositions {
 public:
  std::optional<IndicPosition> find(GlyphId glyph) const {
    for (const auto& [g, p] : known_) {
      if (g == glyph) return p;
    }
    return std::nullopt;
  }
  void add(GlyphId glyph, IndicPosition position) { known_.emplace_back(glyph, position); }
  // Forgets every answer: they hold for one run's plan and font only.
  void clear() { known_.clear(); }

 private:
  std::vector<std::pair<GlyphId, IndicPosition>> known_;
};

// Before GSUB: finds the syllable's base and reph, sorts its glyphs by position and gives each
// the masks of the forms it may take. `known` (optional) remembers the consonants' positions
// across the syllables of a run.
void initial_reorder_syllable(const ShapePlan& plan, const Font& font,
                              const IndicScriptConfig& config, const IndicMasks& masks,
                              GlyphBuffer& buffer, std::size_t start, std::size_t end,
                              bool word_start, ConsonantPositions* known, GlyphBuffer& probe,
                              LookupRoute route = LookupRoute::Skipping);

}  // namespace tovu_text::shape
