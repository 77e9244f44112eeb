/*
 * Reads a value record whose format bits say which fields are present, with bounds checks.
 */
#include "tovu_text/opentype/layout/gpos/value_record.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<ValueRecord> ValueRecord::read(Reader& r, std::uint16_t format) {
  ValueRecord v;
  std::int16_t* fields[] = {&v.x_placement, &v.y_placement, &v.x_advance, &v.y_advance};
  // Absent fields take no bytes and stay 0: format 0x0005 reads x_placement, then x_advance right
  // after it.
  for (unsigned bit = 0; bit < 4; ++bit) {
    if (!(format & (1u << bit))) continue;
    auto x = r.read_i16();
    if (!x) return std::nullopt;
    *fields[bit] = *x;
  }
  // Device and variation offsets are not used.
  for (unsigned bit = 4; bit < 8; ++bit) {
    if ((format & (1u << bit)) && !r.skip(2)) return std::nullopt;
  }
  return v;
}

}  // namespace tovu_text::opentype::layout::gpos
