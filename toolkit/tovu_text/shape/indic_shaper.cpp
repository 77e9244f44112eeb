/*
 * Drives the shaping of Indic text around the substitution stages. The feature list fixes where
 * the stages pause, mask setup then splits the characters into syllables and reorders each one
 * before substitution, and a callback reorders them again once the basic forms exist. The two
 * passes are linked by the syllable serial stored on each glyph, with zero meaning that the glyph
 * is left alone. Working lists come from the caller's scratch space and are reset for each run.
 */
#include "tovu_text/shape/indic_shaper.h"

#include <vector>

#include "tovu_text/font.h"
#include "tovu_text/shape/indic_final_reorder.h"
#include "tovu_text/shape/indic_initial_reorder.h"
#include "tovu_text/shape/indic_syllables.h"
#include "tovu_text/shape/shape_plan.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {
namespace {

using unicode::Script;

// The values fill the struct by position, so their order must follow its fields. The initial
// reorder reads a zero rphf or pref mask as a feature that cannot be used.
IndicMasks masks_of(const ShapePlan& plan) {
  return {plan.feature_1_mask(Tag("rphf")), plan.feature_1_mask(Tag("pref")),
          plan.feature_1_mask(Tag("blwf")), plan.feature_1_mask(Tag("abvf")),
          plan.feature_1_mask(Tag("half")), plan.feature_1_mask(Tag("pstf")),
          plan.feature_1_mask(Tag("init"))};
}

// Digits, punctuation, symbols, separators and controls end a word; letters and marks do not.
bool ends_word(char32_t c) {
  using G = unicode::GeneralCategory;
  // This is a range test on the enum's values, so it depends on the declared order of the
  // categories from Nd to Cc.
  const G g = unicode::general_category_of(c);
  return g >= G::Nd && g <= G::Cc;
}

}  // namespace

// The virama is what the shaper looks up in the font to probe for below and post-base forms, and
// the reph mode decides which typed sequence makes a reph. Kannada and Telugu alone turn off
// below-base forms ahead of the base.
IndicScriptConfig IndicScriptConfig::of(Script script) {
  using P = IndicPosition;
  using R = RephMode;
  switch (script) {
    case Script::Bengali:
      return {0x09CD, true, R::Implicit, P::AfterSub, script};
    case Script::Gujarati:
      return {0x0ACD, true, R::Implicit, P::BeforePost, script};
    case Script::Gurmukhi:
      return {0x0A4D, true, R::Implicit, P::BeforeSub, script};
    case Script::Kannada:
      return {0x0CCD, false, R::Implicit, P::AfterPost, script};
    case Script::Malayalam:
      return {0x0D4D, true, R::LogicalRepha, P::AfterMain, script};
    case Script::Oriya:
      return {0x0B4D, true, R::Implicit, P::AfterMain, script};
    case Script::Tamil:
      return {0x0BCD, true, R::Implicit, P::AfterPost, script};
    case Script::Telugu:
      return {0x0C4D, false, R::Explicit, P::AfterPost, script};
    // Any script without a case of its own is treated like Devanagari, whose virama is U+094D.
    default:
      return {0x094D, true, R::Implicit, P::BeforePost, script};
  }
}

void IndicShaper::collect_features(ShapePlanBuilder& builder) const {
  builder.add_enabled(Tag("locl"));
  builder.add_enabled(Tag("ccmp"));
  builder.pause_gsub();
  builder.add_enabled(Tag("nukt"));
  builder.add_enabled(Tag("akhn"));
  // The features added as plain are the ones masks_of reads: the initial reorder switches them on
  // glyph by glyph, according to the side of the base a glyph stands on.
  builder.add_plain(Tag("rphf"));
  builder.add_enabled(Tag("rkrf"));
  builder.add_plain(Tag("pref"));
  builder.add_plain(Tag("blwf"));
  builder.add_plain(Tag("abvf"));
  builder.add_plain(Tag("half"));
  builder.add_plain(Tag("pstf"));
  builder.add_enabled(Tag("vatu"));
  builder.add_enabled(Tag("cjct"));
  // The final reorder runs at this pause. after_gsub_stage finds it by counting back from the last
  // stage, so another pause added after this one would shift that reorder to a later stage.
  builder.pause_gsub();
  builder.add_plain(Tag("init"));
  for (Tag t : {Tag("pres"), Tag("abvs"), Tag("blws"), Tag("psts"), Tag("haln")}) {
    builder.add_enabled(t);
  }
}

void IndicShaper::setup_masks(const ShapePlan& plan, const Font& font,
                              std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                              ShaperScratch& scratch) const {
  // Characters and glyphs are paired by index here, which holds until the first dotted circle is
  // inserted.
  const std::size_t n = std::min(characters.size(), buffer.size());
  std::vector<IndicCategory>& categories = scratch.indic_categories;
  categories.assign(n, IndicCategory{});
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = characters[i].character;
    categories[i] = indic_category_of(c);
    buffer.infos[i].shaper_category = static_cast<std::uint8_t>(categories[i]);
    buffer.infos[i].shaper_position =
        static_cast<std::uint8_t>(initial_indic_position(c, categories[i]));
    buffer.infos[i].syllable = 0;
  }
  const std::optional<GlyphId> dotted_circle = font.glyph_for_char(0x25CC);
  const IndicScriptConfig config = IndicScriptConfig::of(plan.key.script);
  const IndicMasks masks = masks_of(plan);

  std::uint8_t serial = 0;
  // Syllable bounds count characters, while the buffer grows by one glyph for each circle. After
  // two insertions, a syllable found at 10 starts at buffer index 12.
  std::size_t shift = 0;  // glyphs inserted so far
  ConsonantPositions& known = scratch.consonant_positions;
  known.clear();
  find_indic_syllables(categories, scratch.indic_syllables);
  for (const IndicSyllable& s : scratch.indic_syllables) {
    if (s.kind == SyllableKind::NonIndic) continue;
    // Serials run from 1 to 255 and wrap to 1, skipping the zero that marks glyphs outside Indic
    // syllables. Neighbouring syllables therefore always differ, which is enough to find their
    // borders later.
    serial = serial == 255 ? 1 : serial + 1;
    std::size_t start = s.start + shift, end = s.end + shift;
    for (std::size_t i = start; i < end; ++i) buffer.infos[i].syllable = serial;
    // A cluster without a base gets a dotted circle to carry its marks. If the font has no such
    // glyph, the cluster is reordered as it stands.
    if (s.kind == SyllableKind::Broken && dotted_circle) {
      const GlyphId pair[2] = {*dotted_circle, buffer.infos[start].glyph};
      buffer.replace_with_sequence(start, pair);
      GlyphInfo& dc = buffer.infos[start];
      // The circle matches no input character, so the loop above set nothing for it. BaseConsonant
      // lets the base search settle on it.
      dc.mask = plan.global_mask;
      dc.glyph_class = GlyphClass::Base;
      dc.shaper_category = static_cast<std::uint8_t>(IndicCategory::DottedCircle);
      dc.shaper_position = static_cast<std::uint8_t>(IndicPosition::BaseConsonant);
      // A repha written before its consonant stays in front of the circle.
      if (buffer.infos[start + 1].shaper_category ==
          static_cast<std::uint8_t>(IndicCategory::Repha)) {
        std::swap(buffer.infos[start], buffer.infos[start + 1]);
      }
      ++shift;
      ++end;
    }
    // This looks at the character list, so it uses the unshifted start.
    const bool word_start = s.start == 0 || ends_word(characters[s.start - 1].character);
    initial_reorder_syllable(plan, font, config, masks, buffer, start, end, word_start, &known,
                             scratch.probe, scratch.route);
  }
}

bool IndicShaper::after_gsub_stage(const ShapePlan& plan, const Font& font, std::size_t stage,
                                   GlyphBuffer& buffer) const {
  const std::size_t stages = plan.gsub_stages.size();
  // Testing for fewer than two stages first keeps the unsigned subtraction from wrapping. Other
  // stages return false and leave the buffer untouched.
  if (stages < 2 || stage != stages - 2) return false;
  const IndicScriptConfig config = IndicScriptConfig::of(plan.key.script);
  const IndicMasks masks = masks_of(plan);
  const std::optional<GlyphId> virama = font.glyph_for_char(config.virama);
  // Substitution may have merged or split glyphs, so the old ranges no longer hold. Syllables are
  // found again as stretches of equal serial.
  for (std::size_t start = 0; start < buffer.size();) {
    const std::uint8_t serial = buffer.infos[start].syllable;
    std::size_t end = start + 1;
    while (end < buffer.size() && buffer.infos[end].syllable == serial) ++end;
    if (serial != 0) final_reorder_syllable(config, masks, virama, buffer, start, end);
    start = end;
  }
  return true;
}

}  // namespace tovu_text::shape
