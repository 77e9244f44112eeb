/*
 * Adjusts the current glyph alone and steps past it, with one value record shared by the whole
 * coverage (format 1) or one per coverage index (format 2). None means unreadable bytes, false a
 * glyph without a value.
 */
#include "tovu_text/opentype/layout/gpos/single_adjustment.h"

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/value_record.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<bool> apply_single_adjustment(Bytes s, ApplyContext& ctx) {
  auto cov = Coverage::at_offset(s, 2);
  auto format = read_u16_at(s, 0);
  auto value_format = read_u16_at(s, 4);
  if (!cov || !value_format) return std::nullopt;
  auto index = cov->index(ctx.current().glyph);
  if (!index) return false;
  std::size_t at;
  if (format == 1) {
    at = 6;
  } else if (format == 2) {
    auto count = read_u16_at(s, 6);
    if (!count) return std::nullopt;
    if (*index >= *count) return false;
    // With value format 0x0005 a record takes 4 bytes, so index 3 is read at 8 + 3 * 4 = 20.
    at = 8 + *index * value_record_size(*value_format);
  } else {
    return std::nullopt;
  }
  Reader r(s, at);
  auto v = ValueRecord::read(r, *value_format);
  if (!v) return std::nullopt;
  v->apply_to(ctx.buffer.positions[ctx.position]);
  ++ctx.position;
  return true;
}

}  // namespace tovu_text::opentype::layout::gpos
