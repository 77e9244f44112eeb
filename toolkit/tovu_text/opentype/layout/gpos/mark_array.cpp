/*
 * Reads the anchors, mark records and anchor matrices that the mark attachments share, and writes
 * the resulting attachment into the buffer. Readers keep malformed data apart from a plain absence
 * where callers must tell them apart. The offset written is relative to the base glyph; propagate
 * later makes it final by following the link stored with it.
 */
#include "tovu_text/opentype/layout/gpos/mark_array.h"

#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<Anchor> read_anchor(Bytes b) {
  auto format = read_u16_at(b, 0);
  if (!format || *format < 1 || *format > 3 || b.size() < 6) return std::nullopt;
  return Anchor{*read_i16_at(b, 2), *read_i16_at(b, 4)};
}

std::optional<AttachmentCoverages> AttachmentCoverages::of(Bytes s, const ApplyContext& ctx) {
  AttachmentCoverages out;
  if (ctx.resolved && ctx.resolved->attachment) {
    // Points into the context's resolved data, so the result must not outlive it.
    out.resolved = &*ctx.resolved->attachment;
    return out;
  }
  out.marks = Coverage::at_offset(s, 2);
  out.targets = Coverage::at_offset(s, 4);
  if (!out.marks || !out.targets) return std::nullopt;
  return out;
}

std::optional<MarkArray> MarkArray::at_offset(Bytes subtable, std::size_t at) {
  auto b = offset16(subtable, at);
  if (!b) return std::nullopt;
  auto count = read_u16_at(*b, 0);
  // Two bytes of count, then four per record: 3 records need 14 bytes. This check is what lets
  // record() read without bounds checks.
  if (!count || b->size() - 2 < 4u * *count) return std::nullopt;
  return MarkArray{*b, *count};
}

std::optional<MarkRecord> MarkArray::record(std::uint16_t index) const {
  if (index >= count) return std::nullopt;
  const std::uint8_t* r = bytes.data() + 2 + 4 * std::size_t{index};
  std::uint16_t off = u16_unchecked(r + 2);
  // A bad anchor gives none, which the mark attachments take as no attachment rather than as a
  // malformed subtable.
  if (off > bytes.size()) return std::nullopt;
  auto anchor = read_anchor(bytes.subspan(off));
  if (!anchor) return std::nullopt;
  return MarkRecord{u16_unchecked(r), *anchor};
}

MatrixAnchor anchor_in_matrix(Bytes matrix, std::size_t row, std::size_t columns,
                              std::size_t column) {
  auto rows = read_u16_at(matrix, 0);
  if (!rows) return {true, std::nullopt};
  // An index outside the matrix means no anchor, not malformed. The column check also keeps a too
  // large class from reading into the next row.
  if (row >= *rows || column >= columns) return {};
  // Row 2, column 1 of 3 columns is cell 2 * 3 + 1 = 7, at byte 2 + 14 = 16.
  auto off = read_u16_at(matrix, 2 + 2 * (row * columns + column));
  if (!off) return {true, std::nullopt};
  if (*off == 0) return {};
  if (*off > matrix.size()) return {true, std::nullopt};
  auto anchor = read_anchor(matrix.subspan(*off));
  if (!anchor) return {true, std::nullopt};
  return {false, anchor};
}

void attach_mark(ApplyContext& ctx, std::size_t base, Anchor mark, Anchor base_anchor) {
  const std::size_t at = ctx.position;
  ctx.buffer.unsafe_to_break(base, at + 1);
  GlyphPosition& p = ctx.buffer.positions[at];
  // Puts the mark's anchor on the base's: base x 300 and mark x 100 give 200.
  p.x_offset = base_anchor.x - mark.x;
  p.y_offset = base_anchor.y - mark.y;
  p.attach_kind = 1;
  // Stored as a distance, negative for an earlier base: a mark at 5 on a base at 3 gets -2.
  p.attach_chain = static_cast<std::int32_t>(static_cast<std::ptrdiff_t>(base) -
                                             static_cast<std::ptrdiff_t>(at));
  ctx.position = at + 1;
}

std::optional<bool> attach_at_cell(ApplyContext& ctx, std::size_t target,
                                   const ResolvedAttachment::Mark& mark,
                                   const ResolvedAttachment::Cell& cell) {
  using Kind = ResolvedAttachment::CellKind;
  if (cell.kind == Kind::Malformed) return std::nullopt;
  if (cell.kind == Kind::None) return false;
  attach_mark(ctx, target, {mark.x, mark.y}, {cell.x, cell.y});
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
