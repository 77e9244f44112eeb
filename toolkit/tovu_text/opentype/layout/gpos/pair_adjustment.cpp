/*
 * Adjusts the current glyph and the next one the lookup does not skip, taking the values from a
 * list of glyph pairs (format 1) or a matrix of class pairs (format 2). Both formats only locate
 * `values`, two records back to back, and a shared tail applies them and moves the position. The
 * result is none for unreadable bytes or an unknown format, false when the pair has no entry, and
 * true once applied. The buffer is written only in that tail, so a none or false result leaves
 * positions untouched.
 */
#include "tovu_text/opentype/layout/gpos/pair_adjustment.h"

#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/value_record.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<bool> apply_pair_adjustment(Bytes s, ApplyContext& ctx) {
  // The resolved tables exist only where the coverage and class definitions parse, so they
  // stand in for those parses.
  const ResolvedPairs* resolved =
      ctx.resolved && ctx.resolved->pairs ? &*ctx.resolved->pairs : nullptr;
  auto format = read_u16_at(s, 0);
  auto f1 = read_u16_at(s, 4);
  auto f2 = read_u16_at(s, 6);
  if (!format || !f1 || !f2) return std::nullopt;
  std::optional<std::uint16_t> index;
  if (resolved) {
    index = resolved->coverage.index(ctx.current().glyph);
  } else {
    auto cov = Coverage::at_offset(s, 2);
    if (!cov) return std::nullopt;
    index = cov->index(ctx.current().glyph);
  }
  // Format 1 uses this index to pick the pair set; in format 2 it only decides whether the
  // subtable applies, and the row comes from the glyph's class.
  if (!index) return false;
  const std::size_t size1 = value_record_size(*f1), record = size1 + value_record_size(*f2);
  SkippingIterator it = ctx.iterator(ctx.position, ctx.lookup_mask);
  auto second = it.next();
  if (!second) return false;
  const GlyphId g2 = ctx.buffer.infos[*second].glyph;
  Bytes values;  // the two value records
  if (*format == 1) {
    Indexed set = indexed_subtable(s, 8, *index);
    if (set.malformed) return std::nullopt;
    if (!set.bytes) return false;
    Bytes b = *set.bytes;
    auto count = read_u16_at(b, 0);
    // Reading the count proves `b` holds 2 bytes, so the subtraction cannot wrap. Each entry is
    // the second glyph's id followed by both value records.
    if (!count || b.size() - 2 < (2 + record) * *count) return std::nullopt;
    auto found = find_sorted_record(b.subspan(2, (2 + record) * *count), 2 + record, g2);
    if (!found) return false;
    values = found->record.subspan(2);
  } else if (*format == 2) {
    auto count1 = read_u16_at(s, 12);
    auto count2 = read_u16_at(s, 14);
    std::size_t c1 = 0, c2 = 0;
    if (resolved && resolved->first_classes && resolved->second_classes) {
      if (!count1 || !count2) return std::nullopt;
      c1 = resolved->first_classes->class_of(ctx.current().glyph);
      c2 = resolved->second_classes->class_of(g2);
    } else {
      auto defs1 = offset16(s, 8);
      auto defs2 = offset16(s, 10);
      if (!defs1 || !defs2) return std::nullopt;
      auto class_def1 = ClassDef::parse(*defs1);
      auto class_def2 = ClassDef::parse(*defs2);
      if (!class_def1 || !class_def2 || !count1 || !count2) return std::nullopt;
      c1 = class_def1->class_of(ctx.current().glyph);
      c2 = class_def2->class_of(g2);
    }
    if (c1 >= *count1 || c2 >= *count2) return false;
    // The matrix is stored row by row after a 16-byte header. With 3 second classes, 4-byte
    // records, c1 = 1 and c2 = 2, the entry starts at 16 + (1 * 3 + 2) * 4 = 36.
    std::size_t at = 16 + (c1 * *count2 + c2) * record;
    if (at > s.size() || s.size() - at < record) return std::nullopt;
    values = s.subspan(at, record);
  } else {
    return std::nullopt;
  }
  // `values` holds both records whole.
  ValueRecord::at(values.data(), *f1).apply_to(ctx.buffer.positions[ctx.position]);
  ValueRecord::at(values.data() + size1, *f2).apply_to(ctx.buffer.positions[*second]);
  // Covers any skipped glyphs between the two, and has to come before the position moves.
  ctx.buffer.unsafe_to_break(ctx.position, *second + 1);
  // Without a second record the second glyph stays current, so it can be the first of the next
  // pair; with one, it is used up and stepped over.
  ctx.position = *f2 == 0 ? *second : *second + 1;
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
