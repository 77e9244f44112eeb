/*
 * Rewrites a list of characters into the canonical form the font can draw, in three passes:
 * decompose, sort marks by combining class, then recompose. The first two passes work in `out` and
 * the last writes `composed`, which is where the result is found in every case. The other entry
 * points differ in who owns those two lists and in how the mode is turned into the `compose` flag.
 * The glyph test decides both how far a character is taken apart and whether a composite may
 * replace its pieces.
 */
#include "tovu_text/shape/normalize.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "tovu_text/shape/mark_sort.h"
#include "tovu_text/unicode/decomposition.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {
namespace {

// Hangul syllable arithmetic (UAX #15).
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount;  // 588
constexpr char32_t kSCount = kLCount * kNCount;  // 11172

bool is_hangul_syllable(char32_t c) {
  return c >= kSBase && c < kSBase + kSCount;
}

struct Parts {
  char32_t first;
  std::optional<char32_t> second;
};

// Inlined into its callers: asked of every character, and nearly always none (see
// Decomposition::of).
[[gnu::always_inline]] inline std::optional<Parts> parts_of(char32_t c) {
  if (is_hangul_syllable(c)) {
    // U+D55C has index 10588 and t = 4, giving U+D558 and U+11AB; U+D558 has t = 0 and then gives
    // U+1112 and U+1161. A syllable thus comes apart in two steps, one pair at a time.
    const char32_t index = c - kSBase, t = index % kTCount;
    if (t != 0) return Parts{c - t, kTBase + t};  // LVT: LV syllable and trailing jamo
    return Parts{kLBase + index / kNCount, kVBase + (index % kNCount) / kTCount};
  }
  if (auto d = unicode::Decomposition::of(c)) return Parts{d->first, d->second};
  return std::nullopt;
}

std::uint8_t ccc(char32_t c) {
  return unicode::canonical_combining_class_of(c);
}

}  // namespace

// True for a glyph of its own, or when the pieces, followed recursively, all end in characters
// with glyphs.
bool can_be_shown(char32_t c, GlyphTest has_glyph) {
  if (has_glyph(c)) return true;
  auto p = parts_of(c);
  return p && can_be_shown(p->first, has_glyph) &&
         (!p->second || can_be_shown(*p->second, has_glyph));
}

void decompose_into(std::size_t cluster, char32_t c, GlyphTest has_glyph,
                    std::vector<ClusteredCharacter>& out) {
  // The first piece is handled by recursion and the second by looping, which keeps the output in
  // text order. Both pieces are tested before either is emitted, so a character is never half
  // decomposed. One that cannot be split is pushed whole, even if the font has no glyph for it.
  for (;;) {
    auto p = parts_of(c);
    if (!p || !can_be_shown(p->first, has_glyph)) break;
    if (!p->second) {
      c = p->first;  // a singleton
      continue;
    }
    if (!can_be_shown(*p->second, has_glyph)) break;
    decompose_into(cluster, p->first, has_glyph, out);
    c = *p->second;
  }
  out.push_back({cluster, c});
}

std::optional<char32_t> compose_pair(char32_t first, char32_t second) {
  // U+1112 and U+1161 give (18 * 21 + 0) * 28 = 10584, which is U+D558.
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  // Only a syllable without a trailing jamo can take one. kTBase itself is excluded because offset
  // 0 stands for no trailing jamo.
  if (is_hangul_syllable(first) && (first - kSBase) % kTCount == 0 && second > kTBase &&
      second < kTBase + kTCount)
    return first + (second - kTBase);
  return unicode::canonical_composition(first, second);
}

bool composes_as_second(char32_t c) {
  if (c >= kVBase && c < kVBase + kVCount) return true;
  if (c > kTBase && c < kTBase + kTCount) return true;
  return unicode::is_composition_second(c);
}

void normalize_into(std::span<const ClusteredCharacter> characters, GlyphTest has_glyph,
                    bool compose, std::vector<ClusteredCharacter>& out,
                    std::vector<ClusteredCharacter>& composed) {
  out.clear();
  out.reserve(characters.size());
  for (const ClusteredCharacter& c : characters)
    decompose_into(c.cluster, c.character, has_glyph, out);

  // Canonical ordering: sort each run of marks by class, stably, when it is out of order; the
  // run and its base then share the smallest of their clusters.
  for (std::size_t i = 0; i < out.size();) {
    std::uint8_t last = ccc(out[i].character);
    if (last == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    bool ordered = true;
    for (; end < out.size(); ++end) {
      const std::uint8_t cls = ccc(out[end].character);
      if (cls == 0) break;
      if (cls < last) ordered = false;
      last = cls;
    }
    if (!ordered) {
      stable_sort_marks(out.begin() + static_cast<std::ptrdiff_t>(i),
                        out.begin() + static_cast<std::ptrdiff_t>(end),
                        [](const ClusteredCharacter& c) { return ccc(c.character); });
      // When i > 0 the character before the run is a starter, its base. It joins the cluster merge
      // because sorted marks may no longer follow their original cluster order.
      const std::size_t first = i > 0 ? i - 1 : i;
      std::size_t cluster = out[first].cluster;
      for (std::size_t k = first; k < end; ++k) cluster = std::min(cluster, out[k].cluster);
      for (std::size_t k = first; k < end; ++k) out[k].cluster = cluster;
    }
    i = end + 1;  // out[end], if any, is a starter
  }
  composed.clear();
  // Composing changes nothing unless some character can be the second of a pair, which marks
  // of most scripts cannot.
  if (!compose || std::none_of(out.begin(), out.end(), [](const ClusteredCharacter& c) {
        return composes_as_second(c.character);
      })) {
    // The swap hands the sorted list over without copying; `out` is left with the emptied list.
    composed.swap(out);
    return;
  }

  composed.reserve(out.size());
  std::optional<std::size_t> starter;  // index in `composed`
  std::uint8_t last_class = 0;
  for (const ClusteredCharacter& c : out) {
    const std::uint8_t cls = ccc(c.character);
    if (starter && composes_as_second(c.character)) {
      // A mark reaches the starter if nothing was kept between them or if the last kept character
      // has a lower class. After a kept mark of class 230, another of class 230 is blocked, and so
      // is a following starter, whose class is 0.
      const bool last_is_starter = *starter == composed.size() - 1;
      if (last_is_starter || last_class < cls) {
        auto composite = compose_pair(composed[*starter].character, c.character);
        if (composite && has_glyph(*composite)) {
          composed[*starter].character = *composite;
          // The absorbed character leaves last_class alone, since it no longer stands between the
          // starter and what follows. So "a", U+0323, U+0302 can become U+1EA1 and then U+1EAD, if
          // the font has both.
          continue;
        }
      }
    }
    composed.push_back(c);
    if (cls == 0) starter = composed.size() - 1;
    last_class = cls;
  }
}

std::vector<ClusteredCharacter> normalize_with(std::vector<ClusteredCharacter> characters,
                                               GlyphTest has_glyph, bool compose) {
  std::vector<ClusteredCharacter> out, composed;
  normalize_into(characters, has_glyph, compose, out, composed);
  return composed;
}

void normalize_in_place(std::vector<ClusteredCharacter>& characters, NormalizeScratch& scratch,
                        GlyphTest has_glyph, NormalizationMode mode) {
  // Returning before the swap matters: the scratch still holds an earlier call's result.
  if (mode == NormalizationMode::Skip) return;
  normalize_into(characters, has_glyph, mode == NormalizationMode::Compose, scratch.decomposed,
                 scratch.normalized);
  // The lists trade places, so that each keeps its room for the next call.
  characters.swap(scratch.normalized);
}

std::vector<ClusteredCharacter> normalize(std::vector<ClusteredCharacter> characters,
                                          GlyphTest has_glyph, NormalizationMode mode) {
  switch (mode) {
    case NormalizationMode::Skip:
      return characters;
    case NormalizationMode::Decompose:
      return normalize_with(std::move(characters), has_glyph, false);
    case NormalizationMode::Compose:
      break;
  }
  return normalize_with(std::move(characters), has_glyph, true);
}

}  // namespace tovu_text::shape
