#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/opentype/layout/layout_table.h"

namespace tovu_text::opentype::layout {

// Every glyph any subtable of a lookup can start at, exactly: a superset of the glyphs its
// coverages accept. `every` when some start coverage is unreadable or the glyphs spread too
// wide to keep as bits; the digest then decides alone.
struct StartGlyphs {
  static constexpr std::uint32_t kMaxSpan = 4096;

  GlyphId first = 0;                // a multiple of 64
  std::vector<std::uint64_t> bits;  // glyph first + i at bit i
  std::vector<GlyphId> few;         // all of them when there are at most kFew, else empty
  bool every = true;

  static constexpr std::size_t kFew = 8;

  bool contains(GlyphId g) const {
    const std::uint32_t i = static_cast<std::uint32_t>(g) - first;  // wraps below `first`
    return (i >> 6) < bits.size() && (bits[i >> 6] >> (i & 63) & 1);
  }
  // Whether some glyph of `present` is in the set; not to be asked when `every`.
  bool meets(const GlyphBits& present) const {
    const std::size_t base = first >> 6;
    for (std::size_t w = 0; w < bits.size(); ++w) {
      if (bits[w] & present.word(base + w)) return true;
    }
    return false;
  }
};

// A pair adjustment subtable's coverage and (format 2) class definitions read into arrays,
// answering as their searches do.
struct ResolvedPairs {
  static constexpr std::size_t kMaxSpan = 8192;

  ResolvedCoverage coverage;
  std::optional<ResolvedClassDef> first_classes, second_classes;

  // None unless the subtable reads as a pair adjustment and every table fits kMaxSpan.
  static std::optional<ResolvedPairs> of(Bytes subtable);
};

// A mark attachment subtable's two coverages (the marks', then the bases', ligatures' or other
// marks') read into arrays, answering as their searches do. Where the rest of its header reads,
// also each mark's record and, for mark to base and mark to mark, every cell of the anchor
// matrix, each as the byte readers find it.
struct ResolvedAttachment {
  static constexpr std::size_t kMaxSpan = 8192;
  static constexpr std::size_t kMaxCells = 65536;

  struct Mark {
    bool readable = false;  // false where the bytes give no record
    std::uint16_t mark_class = 0;
    std::int16_t x = 0, y = 0;
  };
  enum class CellKind : std::uint8_t { None, Anchor, Malformed };
  struct Cell {
    CellKind kind = CellKind::None;
    std::int16_t x = 0, y = 0;
  };

  ResolvedCoverage marks, targets;
  // Set only where the class count, the mark array and the target table all read.
  std::optional<std::uint16_t> classes;
  std::vector<Mark> mark_records;  // by mark coverage index
  Bytes target_table;
  // Row by target index, column by mark class; only when `matrix`, which needs the row count
  // to read and at most kMaxCells cells.
  std::vector<Cell> cells;
  std::uint16_t rows = 0;
  bool matrix = false;

  // None unless the subtable is of format 1 and both coverages parse and fit kMaxSpan.
  // `anchor_matrix`: the target table is one matrix (mark to base, mark to mark).
  static std::optional<ResolvedAttachment> of(Bytes subtable, bool anchor_matrix);

  const Mark* mark(std::uint16_t index) const {
    return index < mark_records.size() && mark_records[index].readable ? &mark_records[index]
                                                                       : nullptr;
  }
  // Not to be asked unless `matrix`. The cell in place (an out-of-range one is the empty
  // cell), so a caller reads only the fields it needs.
  const Cell& cell(std::size_t row, std::size_t column) const {
    static constexpr Cell kEmpty{};
    if (row >= rows || column >= *classes) return kEmpty;
    return cells[row * *classes + column];
  }
};

// One chain rule's sequences and lookup records, as found in its rule set.
struct ChainRuleView {
  Bytes backtrack, input, lookahead, records;  // input without its first glyph
};

// The coverages one lookup's subtables name, each read once however many subtables share it;
// keyed by the bytes it is parsed from (start and length), which alone decide what it holds.
using CoverageBitsPool =
    std::map<std::pair<const std::uint8_t*, std::size_t>, std::shared_ptr<const CoverageBits>>;

// A chaining context subtable read once: every table a match reads, and the rules of each rule
// set split out. Applying from it does what applying from the bytes does; a subtable the bytes
// route would reject anywhere in these tables is not resolved at all.
struct ResolvedChain {
  static constexpr std::size_t kMaxSpan = 8192;

  std::uint16_t format = 0;
  ResolvedCoverage coverage;  // formats 1 and 2
  // Format 2; the empty definition where an offset is 0.
  ResolvedClassDef backtrack_classes, input_classes, lookahead_classes;
  // Formats 1 and 2: each set's rules by coverage index or input class, in order; a rule whose
  // sequences do not fit is left out, and a set ends at its first offset past its end.
  std::vector<std::vector<ChainRuleView>> sets;
  // Format 3: a coverage per glyph of each sequence (the input's first among them), shared
  // through `owned`.
  std::vector<const CoverageBits*> backtrack, input, lookahead;
  ChainRuleView rule;  // format 3's sequences and records
  std::vector<std::shared_ptr<const CoverageBits>> owned;

  static std::optional<ResolvedChain> of(Bytes subtable, CoverageBitsPool& pool);
  // A context subtable (GSUB 5, GPOS 7) is a chain whose backtrack and lookahead are empty.
  static std::optional<ResolvedChain> of_context(Bytes subtable, CoverageBitsPool& pool);
};

// A subtable's tables read into arrays when the plan is built, for the kinds that read them at
// every glyph they are tried at; each is set only for its kind of subtable.
struct ResolvedTables {
  std::optional<ResolvedPairs> pairs;  // GPOS pair adjustment
  std::optional<ResolvedChain> chain;  // context and chaining context
  // GSUB single and ligature substitution's coverage (ligatures of format 1 only).
  std::optional<ResolvedCoverage> coverage;
  std::optional<ResolvedAttachment> attachment;  // GPOS mark to base, ligature or mark
};

// The glyphs each subtable of a lookup can start at, and their union: lets whole lookups and
// single subtables be skipped without reading them.
struct LookupDigest {
  std::vector<GlyphDigest> subtables;  // one per subtable whose offset lies inside the lookup
  // Parallel to `subtables`.
  std::vector<ResolvedTables> resolved;
  GlyphDigest union_digest;
  StartGlyphs starts;

  // False only when no glyph of a buffer summarised by `present` can start the lookup.
  bool may_apply(const GlyphDigest& present) const {
    if (!union_digest.intersects(present)) return false;
    if (starts.every || starts.few.empty()) return true;
    for (GlyphId g : starts.few) {
      if (present.contains(g)) return true;
    }
    return false;
  }
  // False only when the lookup cannot start at glyph g.
  bool may_start(GlyphId g) const {
    return starts.every ? union_digest.contains(g) : starts.contains(g);
  }

  static LookupDigest build(GlyphTableKind kind, const Lookup& lookup);
};

// The full digest when the subtable has no readable start coverage.
GlyphDigest subtable_digest(GlyphTableKind kind, std::uint16_t lookup_type, Bytes subtable);

}  // namespace tovu_text::opentype::layout
