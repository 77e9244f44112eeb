/*
 * Prepares a lookup for fast application by collecting the glyphs its subtables can start at and
 * decoding their tables ahead of time. LookupDigest::build makes a digest and a set of resolved
 * tables per readable subtable, then a start set for the whole lookup. The digests and start sets
 * fall back to accepting every glyph when a coverage cannot be read, so they never hide a possible
 * match. A resolved table that is unreadable or too large is left empty.
 */
#include "tovu_text/opentype/layout/lookup_digest.h"

#include <algorithm>
#include <bit>

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/lookup.h"
#include "tovu_text/opentype/layout/gpos/mark_array.h"
#include "tovu_text/opentype/layout/gsub/lookup.h"

namespace tovu_text::opentype::layout {

namespace {

std::optional<Coverage> start_coverage(GlyphTableKind kind, std::uint16_t lookup_type,
                                       Bytes subtable) {
  return kind == GlyphTableKind::Gsub ? gsub::subtable_coverage(lookup_type, subtable)
                                      : gpos::subtable_coverage(lookup_type, subtable);
}

// Calls f(start, end) for each glyph range of a coverage, a single glyph as [g, g].
template <typename F>
void for_each_range(const Coverage& cov, F&& f) {
  // Format 1 stores 2-byte glyph ids; the other format stores 6-byte records, of which only the
  // start and end glyphs matter here.
  const std::uint8_t* p = cov.records.data();
  if (cov.format == 1) {
    for (std::size_t i = 0; i < cov.count; ++i) {
      const GlyphId g = u16_unchecked(p + 2 * i);
      f(g, g);
    }
  } else {
    for (std::size_t i = 0; i < cov.count; ++i) {
      f(u16_unchecked(p + 6 * i), u16_unchecked(p + 6 * i + 2));
    }
  }
}

// Every record's glyphs are set, sorted or not, so the set holds whatever a search of the
// coverage could find.
StartGlyphs start_glyphs(GlyphTableKind kind, const Lookup& lookup) {
  StartGlyphs out;
  std::vector<Coverage> covs;
  // The bounds start crossed, so lo > hi afterwards means that no range was seen.
  std::uint32_t lo = 0xFFFF, hi = 0;
  for (std::size_t i = 0; i < lookup.subtable_count(); ++i) {
    auto sub = lookup.subtable(i);
    if (!sub) continue;
    std::optional<Coverage> cov = start_coverage(kind, lookup.lookup_type, *sub);
    // An unreadable coverage returns before `every` is cleared, since its glyphs are unknown and
    // leaving them out could lose matches.
    if (!cov) return out;
    for_each_range(*cov, [&](GlyphId a, GlyphId b) {
      if (a > b) return;
      lo = std::min<std::uint32_t>(lo, a);
      hi = std::max<std::uint32_t>(hi, b);
    });
    covs.push_back(*cov);
  }
  out.every = false;
  if (lo > hi) return out;  // no glyph at all
  // A span this wide is not worth a bitmap, so the set accepts every glyph instead.
  if (hi - lo >= StartGlyphs::kMaxSpan) {
    out.every = true;
    return out;
  }
  // Rounds down to a multiple of 64 so bits line up with words: glyphs 130 to 200 give first = 128
  // and (200 - 128) / 64 + 1 = 2 words.
  const std::uint32_t first = lo & ~63u;
  out.first = static_cast<GlyphId>(first);
  out.bits.assign((hi - first) / 64 + 1, 0);
  for (const Coverage& cov : covs) {
    for_each_range(cov, [&](GlyphId a, GlyphId b) {
      // The 32-bit counter lets a range ending at 0xFFFF finish; a 16-bit one would wrap and loop
      // forever.
      for (std::uint32_t g = a; g <= b; ++g) {
        const std::uint32_t k = g - first;
        out.bits[k >> 6] |= 1ull << (k & 63);
      }
    });
  }
  std::size_t count = 0;
  for (std::uint64_t w : out.bits) count += static_cast<std::size_t>(std::popcount(w));
  // A small set is also listed glyph by glyph, in ascending order and without duplicates because
  // it is read back from the bits.
  if (count <= StartGlyphs::kFew) {
    for (std::uint32_t k = lo - first; k <= hi - first; ++k) {
      if (out.bits[k >> 6] >> (k & 63) & 1) out.few.push_back(static_cast<GlyphId>(first + k));
    }
  }
  return out;
}

}  // namespace

GlyphDigest subtable_digest(GlyphTableKind kind, std::uint16_t lookup_type, Bytes subtable) {
  std::optional<Coverage> cov = start_coverage(kind, lookup_type, subtable);
  // With no readable coverage the digest must let everything through, leaving the decision to the
  // subtable itself.
  if (!cov) return GlyphDigest::full();
  GlyphDigest d;
  for_each_range(*cov, [&](GlyphId a, GlyphId b) {
    if (a == b) {
      d.add(a);
    } else {
      d.add_range(a, b);
    }
  });
  return d;
}

// All or nothing: if the coverage or, in format 2, either class definition cannot be resolved,
// there is no result. apply_pair_adjustment relies on this when it skips its own parsing.
std::optional<ResolvedPairs> ResolvedPairs::of(Bytes s) {
  auto format = read_u16_at(s, 0);
  auto cov = Coverage::at_offset(s, 2);
  if (!format || !cov || (*format != 1 && *format != 2)) return std::nullopt;
  ResolvedPairs out;
  auto coverage = ResolvedCoverage::of(*cov, kMaxSpan);
  if (!coverage) return std::nullopt;
  out.coverage = std::move(*coverage);
  if (*format == 2) {
    auto defs1 = offset16(s, 8);
    auto defs2 = offset16(s, 10);
    if (!defs1 || !defs2) return std::nullopt;
    auto class_def1 = ClassDef::parse(*defs1);
    auto class_def2 = ClassDef::parse(*defs2);
    if (!class_def1 || !class_def2) return std::nullopt;
    out.first_classes = ResolvedClassDef::of(*class_def1, kMaxSpan);
    out.second_classes = ResolvedClassDef::of(*class_def2, kMaxSpan);
    if (!out.first_classes || !out.second_classes) return std::nullopt;
  }
  return out;
}

// Resolves in stages and may return a partial result: the coverages are required, the mark records
// come next, and the anchor matrix last. Fields of a stage not reached keep their defaults.
std::optional<ResolvedAttachment> ResolvedAttachment::of(Bytes s, bool anchor_matrix) {
  if (read_u16_at(s, 0) != 1) return std::nullopt;
  auto marks = Coverage::at_offset(s, 2);
  auto targets = Coverage::at_offset(s, 4);
  if (!marks || !targets) return std::nullopt;
  auto resolved_marks = ResolvedCoverage::of(*marks, kMaxSpan);
  auto resolved_targets = ResolvedCoverage::of(*targets, kMaxSpan);
  if (!resolved_marks || !resolved_targets) return std::nullopt;
  ResolvedAttachment out;
  out.marks = std::move(*resolved_marks);
  out.targets = std::move(*resolved_targets);
  auto classes = read_u16_at(s, 6);
  auto mark_array = gpos::MarkArray::at_offset(s, 8);
  auto target_table = offset16(s, 10);
  if (!classes || !mark_array || !target_table || mark_array->count > kMaxSpan) return out;
  out.classes = *classes;
  out.target_table = *target_table;
  // Sized to the full mark count so that indices still match the mark array; a record that cannot
  // be read leaves its default entry.
  out.mark_records.resize(mark_array->count);
  for (std::uint16_t i = 0; i < mark_array->count; ++i) {
    if (auto r = mark_array->record(i))
      out.mark_records[i] = {true, r->mark_class, r->anchor.x, r->anchor.y};
  }
  auto rows = read_u16_at(*target_table, 0);
  // Rows times classes is computed as size_t and capped, so the font's counts cannot ask for a
  // huge allocation.
  if (!anchor_matrix || !rows || std::size_t{*rows} * *classes > kMaxCells) return out;
  out.rows = *rows;
  out.cells.resize(std::size_t{*rows} * *classes);
  for (std::size_t row = 0; row < *rows; ++row) {
    for (std::size_t column = 0; column < *classes; ++column) {
      gpos::MatrixAnchor a = gpos::anchor_in_matrix(*target_table, row, *classes, column);
      // Cells are stored row by row: with 3 classes, row 2 and column 1 is cell 7. A cell with
      // neither an anchor nor an error keeps its default kind.
      Cell& c = out.cells[row * *classes + column];
      if (a.malformed) {
        c.kind = CellKind::Malformed;
      } else if (a.anchor) {
        c = {CellKind::Anchor, a.anchor->x, a.anchor->y};
      }
    }
  }
  // Set only once the whole matrix is filled in.
  out.matrix = true;
  return out;
}

// The subtable digests and resolved tables are parallel lists. An entry whose offset is outside
// the lookup adds to neither, so if subtable 1 of 3 is dropped, slot 1 holds subtable 2.
LookupDigest LookupDigest::build(GlyphTableKind kind, const Lookup& lookup) {
  LookupDigest out;
  const bool gsub = kind == GlyphTableKind::Gsub;
  // Shared by the chain and context tables resolved for this lookup.
  CoverageBitsPool pool;
  for (std::size_t i = 0; i < lookup.subtable_count(); ++i) {
    auto sub = lookup.subtable(i);
    if (!sub) continue;
    out.subtables.push_back(subtable_digest(kind, lookup.lookup_type, *sub));
    out.union_digest.add(out.subtables.back());
    // Added before the extension is followed, so a failure there still leaves an empty slot and
    // the lists stay in step.
    ResolvedTables& tables = out.resolved.emplace_back();
    auto r = resolve_extension(lookup.lookup_type, *sub, gsub ? 7 : 9);
    if (!r) continue;
    if (!gsub && r->type == 2) tables.pairs = ResolvedPairs::of(r->bytes);
    // Type 5, mark-to-ligature, has a matrix per ligature component rather than a single one, so
    // its anchors are not resolved here.
    if (!gsub && r->type >= 4 && r->type <= 6)
      tables.attachment = ResolvedAttachment::of(r->bytes, r->type != 5);
    if (r->type == (gsub ? 6 : 8)) tables.chain = ResolvedChain::of(r->bytes, pool);
    if (r->type == (gsub ? 5 : 7)) tables.chain = ResolvedChain::of_context(r->bytes, pool);
    // A ligature subtable must be format 1. Single substitution has two formats, both with the
    // coverage offset at byte 2, so no format test is needed.
    if (gsub && (r->type == 1 || (r->type == 4 && read_u16_at(r->bytes, 0) == 1))) {
      if (auto cov = Coverage::at_offset(r->bytes, 2)) {
        tables.coverage = ResolvedCoverage::of(*cov, ResolvedChain::kMaxSpan);
      }
    }
  }
  out.starts = start_glyphs(kind, lookup);
  return out;
}

}  // namespace tovu_text::opentype::layout
