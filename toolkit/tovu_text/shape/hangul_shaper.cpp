/*
 * Fits Korean text to the glyphs a font has, then marks the jamo that remain. The text step
 * rewrites the character list: it composes jamo, takes syllables apart and places tone marks by
 * the syllable written just before them. The mask step then reads the rewritten list and gives the
 * jamo features to leading, vowel and trailing jamo that stand in sequence. The jamo of one
 * syllable share a cluster throughout.
 */
#include "tovu_text/shape/hangul_shaper.h"

#include <algorithm>

#include "tovu_text/font.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {
namespace {

// kTBase lies one below the first trailing consonant, so that a trailing index of 0 can mean none.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// There are 28 trailing choices per vowel, 21 * 28 = 588 syllables per leading consonant and 19 *
// 588 = 11172 in all.
constexpr char32_t kSCount = 11172, kNCount = 588, kTCount = 28;

bool is_l(char32_t c) { return (c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C); }
bool is_v(char32_t c) { return (c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6); }
bool is_t(char32_t c) { return (c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB); }
bool is_s(char32_t c) { return c >= kSBase && c < kSBase + kSCount; }
bool is_lv(char32_t c) { return is_s(c) && (c - kSBase) % kTCount == 0; }
bool is_tone_mark(char32_t c) { return c == 0x302E || c == 0x302F; }

bool has_glyph(const Font& font, char32_t c) { return font.has_glyph_for(c); }

bool zero_width(const Font& font, char32_t c) {
  // A character without a usable glyph does not count as zero width.
  auto g = font.glyph_for_char(c);
  return g && *g < font.glyph_count() && font.advance_width(*g) == 0;
}

// L V (T), composed by the syllable arithmetic; 0 when they do not make a syllable.
char32_t compose(char32_t l, char32_t v, char32_t t) {
  auto lv = compose_pair(l, v);
  if (!lv) return 0;
  if (t == 0) return *lv;
  auto lvt = compose_pair(*lv, t);
  return lvt.value_or(0);
}

}  // namespace

void HangulShaper::collect_features(ShapePlanBuilder& builder) const {
  builder.add_plain(Tag("ljmo"));
  builder.add_plain(Tag("vjmo"));
  builder.add_plain(Tag("tjmo"));
}

void HangulShaper::preprocess_text(const Font& font, std::vector<ClusteredCharacter>& characters,
                                   ShaperScratch& scratch) const {
  const auto& in = characters;
  // Text with nothing in these ranges is left untouched. The last range is wider than Hangul,
  // which costs such text a copy but changes nothing in it.
  if (std::none_of(in.begin(), in.end(), [](const ClusteredCharacter& c) {
        return (c.character >= 0x1100 && c.character <= 0x11FF) || is_tone_mark(c.character) ||
               (c.character >= 0xA960 && c.character <= 0xD7FF);
      })) {
    return;
  }
  std::vector<ClusteredCharacter>& out = scratch.hangul_characters;
  out.clear();
  out.reserve(in.size() + 8);
  // The output range of the syllable the previous step wrote, if it wrote one.
  std::size_t syllable_start = 0, syllable_end = 0;
  // Cleared at the start of each step, so a tone mark belongs to a syllable only when it directly
  // follows it; a second mark in a row is treated as a stray one.
  bool have_syllable = false;
  auto remember = [&](std::size_t start) {
    syllable_start = start;
    syllable_end = out.size();
    have_syllable = true;
  };
  for (std::size_t i = 0; i < in.size();) {
    const bool after_syllable = have_syllable;
    have_syllable = false;
    const char32_t c = in[i].character;
    const std::size_t cluster = in[i].cluster;

    if (is_tone_mark(c)) {
      if (after_syllable) {
        out.push_back(in[i]);
        // A mark with width goes in front of its syllable. The two then no longer follow text
        // order, so they first take the smallest cluster among them.
        if (!zero_width(font, c)) {
          std::size_t m = cluster;
          for (std::size_t k = syllable_start; k < syllable_end; ++k)
            m = std::min(m, out[k].cluster);
          for (std::size_t k = syllable_start; k < out.size(); ++k) out[k].cluster = m;
          std::rotate(out.begin() + static_cast<std::ptrdiff_t>(syllable_start), out.end() - 1,
                      out.end());
        }
      } else if (has_glyph(font, 0x25CC)) {
        // A stray mark gets a dotted circle to stand on: a zero-width mark follows the circle, a
        // spacing one precedes it.
        if (zero_width(font, c)) {
          out.push_back({cluster, 0x25CC});
          out.push_back(in[i]);
        } else {
          out.push_back(in[i]);
          out.push_back({cluster, 0x25CC});
        }
      } else {
        out.push_back(in[i]);
      }
      ++i;
      continue;
    }

    if (is_l(c) && i + 1 < in.size() && is_v(in[i + 1].character)) {
      const char32_t v = in[i + 1].character;
      const bool with_t = i + 2 < in.size() && is_t(in[i + 2].character);
      const char32_t t = with_t ? in[i + 2].character : 0;
      const std::size_t count = with_t ? 3 : 2;
      const char32_t s = compose(c, v, t);
      const std::size_t start = out.size();
      // If the jamo make no syllable, or one the font lacks, they stay separate under the leading
      // jamo's cluster for the jamo features to shape.
      if (s != 0 && has_glyph(font, s)) {
        out.push_back({cluster, s});
      } else {
        for (std::size_t k = 0; k < count; ++k) out.push_back({cluster, in[i + k].character});
      }
      i += count;
      remember(start);
      continue;
    }

    if (is_s(c)) {
      const bool has_next = i + 1 < in.size();
      const char32_t next = has_next ? in[i + 1].character : 0;
      const std::size_t start = out.size();
      // A syllable without a trailing consonant may take the next one in: U+AC00 and U+11A8 become
      // U+AC01.
      if (is_lv(c) && has_next) {
        if (auto s = compose_pair(c, next); s && has_glyph(font, *s)) {
          out.push_back({cluster, *s});
          i += 2;
          remember(start);
          continue;
        }
      }
      // Takes the syllable apart by arithmetic. U+D55C has index 10588, which gives leading 18,
      // vowel 0 and trailing 4: U+1112, U+1161, U+11AB.
      const std::size_t index = c - kSBase;
      const char32_t l = kLBase + index / kNCount;
      const char32_t v = kVBase + (index % kNCount) / kTCount;
      const std::size_t t_index = index % kTCount;
      const char32_t t = t_index != 0 ? kTBase + t_index : 0;
      // A trailing jamo that could not be composed in still belongs to this syllable, so the
      // syllable is split even when the font has a glyph for it.
      const bool t_joins = is_lv(c) && has_next && is_t(next);
      const bool decompose = t_joins || !has_glyph(font, c);
      // The split needs a glyph for each part; otherwise the syllable stays whole and a following
      // jamo is handled in the next step.
      if (decompose && has_glyph(font, l) && has_glyph(font, v) && (t == 0 || has_glyph(font, t))) {
        out.push_back({cluster, l});
        out.push_back({cluster, v});
        if (t != 0) out.push_back({cluster, t});
        ++i;
        if (t_joins) {
          out.push_back({cluster, next});
          ++i;
        }
      } else {
        out.push_back(in[i]);
        ++i;
      }
      remember(start);
      continue;
    }

    out.push_back(in[i]);
    ++i;
  }
  // The lists trade places, so that each keeps its room for the next call.
  characters.swap(out);
}

void HangulShaper::setup_masks(const ShapePlan& plan, const Font& font,
                               std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                               ShaperScratch&) const {
  const std::uint32_t ljmo = plan.feature_1_mask(Tag("ljmo"));
  const std::uint32_t vjmo = plan.feature_1_mask(Tag("vjmo"));
  const std::uint32_t tjmo = plan.feature_1_mask(Tag("tjmo"));
  const std::size_t n = std::min(characters.size(), buffer.size());
  for (std::size_t i = 0; i < n;) {
    // A vowel or trailing jamo outside such a sequence gets no feature, nor does a composed
    // syllable.
    if (i + 1 < n && is_l(characters[i].character) && is_v(characters[i + 1].character)) {
      buffer.infos[i].mask |= ljmo;
      buffer.infos[i + 1].mask |= vjmo;
      i += 2;
      if (i < n && is_t(characters[i].character)) {
        buffer.infos[i].mask |= tjmo;
        ++i;
      }
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const char32_t c = characters[i].character;
    const char32_t next = characters[i + 1].character;
    // A spacing tone mark placed before a syllable must stay in one cluster with it.
    if (is_tone_mark(c) && (is_s(next) || is_l(next)) && !zero_width(font, c)) {
      buffer.infos[i].cluster = buffer.infos[i + 1].cluster;
    }
  }
}

}  // namespace tovu_text::shape
