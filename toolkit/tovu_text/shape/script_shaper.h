#pragma once

// The script-specific steps of shaping, asked for by the shaping driver through seven hooks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/shape/arabic_joining.h"
#include "tovu_text/shape/arabic_mark_reordering.h"
#include "tovu_text/shape/indic_initial_reorder.h"
#include "tovu_text/shape/indic_syllables.h"
#include "tovu_text/shape/normalize.h"
#include "tovu_text/shape/shape_plan.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text {
class Font;
}

namespace tovu_text::shape {

class ShapePlanBuilder;
struct ShapePlan;

// What a shaper's steps reuse from call to call, owned by the caller (the plan cache's scratch)
// so that a warm call does not allocate.
struct ShaperScratch {
  GlyphBuffer probe;  // the glyphs a would-substitute probe runs its lookups over
  LookupRoute route = LookupRoute::Skipping;  // how the probes walk their lookups
  // The Indic shaper's lists for one run; each call starts them afresh.
  std::vector<IndicCategory> indic_categories;
  std::vector<IndicSyllable> indic_syllables;
  ConsonantPositions consonant_positions;
  // The Arabic shaper's joining forms and mark order for one run.
  JoiningAnalysis arabic_joining;
  ArabicMarkScratch arabic_marks;
  // The Hangul shaper's rewritten characters, which trade places with the run's.
  std::vector<ClusteredCharacter> hangul_characters;
};

enum class MarkZeroing : std::uint8_t { Never, BeforeGpos, AfterGpos };

class ScriptShaper {
 public:
  virtual ~ScriptShaper() = default;

  // Requests between the common leading and trailing features.
  virtual void collect_features(ShapePlanBuilder& builder) const;
  virtual void preprocess_text(const Font& font, std::vector<ClusteredCharacter>& characters,
                               ShaperScratch& scratch) const;
  virtual NormalizationMode normalization_mode() const;
  // The buffer holds one glyph per character here.
  virtual void setup_masks(const ShapePlan& plan, const Font& font,
                           std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                           ShaperScratch& scratch) const;
  // True when it may have changed the buffer's glyphs (not only their masks or order).
  virtual bool after_gsub_stage(const ShapePlan& plan, const Font& font, std::size_t stage,
                                GlyphBuffer& buffer) const;
  virtual MarkZeroing mark_zeroing() const;
  virtual void postprocess(GlyphBuffer& buffer) const;
};

// Requests nothing and changes nothing.
class DefaultShaper final : public ScriptShaper {};

enum class ShaperKind : std::uint8_t { Default, Arabic, Indic, Hangul };

ShaperKind shaper_kind_for_script(unicode::Script script);
// The shaper of a script.
const ScriptShaper& shaper_for_script(unicode::Script script);

}  // namespace tovu_text::shape
