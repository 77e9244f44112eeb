#pragma once

// Matching the glyphs of a contextual rule: its input after the first glyph, its backtrack
// before the current glyph and its lookahead after the input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout {

// At most this many glyphs in one rule's input, backtrack or lookahead, and matched positions.
inline constexpr std::size_t kMaxContextLength = 64;

struct SequenceMatcher {
  // The resolved kinds answer as Classes and Coverages do, from tables read when the plan was
  // built: `classes` for class_def, `coverages[k]` for the coverage at item k.
  enum class Kind : std::uint8_t { Glyphs, Classes, Coverages, ResolvedClasses, ResolvedCoverages };
  Kind kind = Kind::Glyphs;
  Bytes items;  // big-endian u16 entries: glyph ids, class values or coverage offsets
  ClassDef class_def;
  Bytes base;  // what coverage offsets are relative to
  const ResolvedClassDef* classes = nullptr;
  const CoverageBits* const* coverages = nullptr;

  std::size_t count() const { return items.size() / 2; }
  bool matches(std::size_t k, GlyphId g) const {
    if (k >= count()) return false;
    const std::uint16_t v = u16_unchecked(items.data() + 2 * k);
    switch (kind) {
      case Kind::Glyphs:
        return g == v;
      case Kind::ResolvedClasses:
        return classes->class_of(g) == v;
      case Kind::ResolvedCoverages:
        return coverages[k]->contains(g);
      case Kind::Classes:
      case Kind::Coverages:
        return matches_searched(v, g);
    }
    return false;
  }

 private:
  bool matches_searched(std::uint16_t v, GlyphId g) const;
};

// Positions past `count` are left unset: nothing reads them.
struct InputMatch {
  std::array<std::size_t, kMaxContextLength> positions;
  std::size_t count = 0;
  std::size_t end = 0;
  std::uint8_t total_components = 0;
};

// True when the rule's input matches at the context's position, the match then in `out`; on
// false `out` holds nothing of use.
bool match_input(ApplyContext& ctx, const SequenceMatcher& m, InputMatch& out);
// The index of the leftmost matched glyph; `position` itself for an empty matcher.
std::optional<std::size_t> match_backtrack(ApplyContext& ctx, const SequenceMatcher& m);
// One past the last matched glyph; `from` itself for an empty matcher.
std::optional<std::size_t> match_lookahead(ApplyContext& ctx, const SequenceMatcher& m,
                                           std::size_t from);

}  // namespace tovu_text::opentype::layout
