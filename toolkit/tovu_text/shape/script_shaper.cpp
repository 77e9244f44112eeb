/*
 * Supplies the neutral behaviour of every shaping hook and picks the shaper object for a script. A
 * script is first mapped to a shaper kind, and the kind then selects one of four shared objects.
 * Derived shapers override only the hooks they need.
 */
#include "tovu_text/shape/script_shaper.h"

#include "tovu_text/shape/arabic_shaper.h"
#include "tovu_text/shape/hangul_shaper.h"
#include "tovu_text/shape/indic_shaper.h"

namespace tovu_text::shape {

void ScriptShaper::collect_features(ShapePlanBuilder&) const {}
void ScriptShaper::preprocess_text(const Font&, std::vector<ClusteredCharacter>&,
                                   ShaperScratch&) const {}
NormalizationMode ScriptShaper::normalization_mode() const {
  return NormalizationMode::Compose;
}
void ScriptShaper::setup_masks(const ShapePlan&, const Font&, std::span<const ClusteredCharacter>,
                               GlyphBuffer&, ShaperScratch&) const {}
// False tells the caller that the glyphs are as they were; an override that may alter them has to
// return true.
bool ScriptShaper::after_gsub_stage(const ShapePlan&, const Font&, std::size_t,
                                    GlyphBuffer&) const {
  return false;
}
MarkZeroing ScriptShaper::mark_zeroing() const {
  return MarkZeroing::AfterGpos;
}
void ScriptShaper::postprocess(GlyphBuffer&) const {}

// Scripts not listed fall to the default shaper, so a new entry here is what routes a script to
// another one.
ShaperKind shaper_kind_for_script(unicode::Script script) {
  using S = unicode::Script;
  switch (script) {
    case S::Adlam:
    case S::Arabic:
    case S::HanifiRohingya:
    case S::Mandaic:
    case S::Manichaean:
    case S::Mongolian:
    case S::Nko:
    case S::OldUyghur:
    case S::PhagsPa:
    case S::PsalterPahlavi:
    case S::Sogdian:
    case S::Syriac:
      return ShaperKind::Arabic;
    case S::Bengali:
    case S::Devanagari:
    case S::Gujarati:
    case S::Gurmukhi:
    case S::Kannada:
    case S::Malayalam:
    case S::Oriya:
    case S::Tamil:
    case S::Telugu:
      return ShaperKind::Indic;
    case S::Hangul:
      return ShaperKind::Hangul;
    default:
      return ShaperKind::Default;
  }
}

const ScriptShaper& shaper_for_script(unicode::Script script) {
  // Built once on the first call and shared by all callers, so the returned reference outlives any
  // plan that keeps its address during normal running. The hooks are const, and per-run state goes
  // in ShaperScratch.
  static const DefaultShaper kDefault;
  static const ArabicShaper kArabic;
  static const HangulShaper kHangul;
  static const IndicShaper kIndic;
  switch (shaper_kind_for_script(script)) {
    case ShaperKind::Arabic:
      return kArabic;
    case ShaperKind::Hangul:
      return kHangul;
    case ShaperKind::Indic:
      return kIndic;
    case ShaperKind::Default:
      return kDefault;
  }
  // Reached only by a value outside the enumerators.
  return kDefault;
}

}  // namespace tovu_text::shape
