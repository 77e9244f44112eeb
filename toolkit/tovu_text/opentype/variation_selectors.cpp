/*
 * Looks up a character with a variation selector by binary search, first for the selector's
 * record, then in its explicit glyph mappings, then in its default ranges. An explicit glyph wins
 * over a default range. Unreadable data is treated as absent rather than reported as an error.
 * Offsets in the records count from the subtable start, not from the start of the font.
 */
#include "tovu_text/opentype/variation_selectors.h"

#include <algorithm>

namespace tovu_text::opentype {

VariationSelectors::Mapping VariationSelectors::mapping(Bytes font, char32_t c,
                                                        char32_t selector) const {
  // Testing the order of the bounds first keeps end - start from wrapping; the 10 bytes are the
  // header, which ends with the count at offset 6.
  if (start > end || end > font.size() || end - start < 10) return NoMapping{};
  Bytes t = font.subspan(start, end - start);
  std::uint32_t count = u32_unchecked(&t[6]);
  // Selector records, 11 bytes each from offset 10, sorted by selector.
  std::size_t lo = 0;
  // Capping the count to the records that fit is what lets the search dereference read_u24_at
  // unchecked: a 32-byte subtable holds at most (32 - 10) / 11 = 2.
  std::size_t hi = std::min<std::size_t>(count, (t.size() - 10) / 11);
  std::optional<std::size_t> record;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    std::uint32_t sel = *read_u24_at(t, 10 + mid * 11);
    if (sel < selector) {
      lo = mid + 1;
    } else if (sel > selector) {
      hi = mid;
    } else {
      record = 10 + mid * 11;
      break;
    }
  }
  if (!record) return NoMapping{};
  auto default_off = read_u32_at(t, *record + 3);
  auto non_default_off = read_u32_at(t, *record + 7);
  if (!default_off || !non_default_off) return NoMapping{};

  if (*non_default_off != 0) {
    // Count, then (code point u24, glyph u16) mappings.
    if (auto n = read_u32_at(t, *non_default_off)) {
      std::size_t a = 0;
      // A coarse cap that ignores where the list starts, so the reads in this loop can still run
      // past the end and must stay checked.
      std::size_t b = std::min<std::size_t>(*n, t.size() / 5);
      std::size_t base = std::size_t{*non_default_off} + 4;
      while (a < b) {
        std::size_t mid = a + (b - a) / 2;
        auto cp = read_u24_at(t, base + mid * 5);
        if (!cp) break;
        if (*cp < c) {
          a = mid + 1;
        } else if (*cp > c) {
          b = mid;
        } else {
          if (auto g = read_u16_at(t, base + mid * 5 + 3)) return GlyphId{*g};
          break;
        }
      }
    }
  }
  if (*default_off != 0) {
    // Count, then (start u24, additional count u8) ranges; the first range whose last code
    // point is not below c decides.
    if (auto n = read_u32_at(t, *default_off)) {
      std::size_t a = 0;
      std::size_t b = std::min<std::size_t>(*n, t.size() / 4);
      std::size_t base = std::size_t{*default_off} + 4;
      bool broken = false;
      while (a < b) {
        std::size_t mid = a + (b - a) / 2;
        auto s = read_u24_at(t, base + mid * 4);
        auto extra = read_u8_at(t, base + mid * 4 + 3);
        if (!s || !extra) {
          broken = true;
          break;
        }
        // A range at 0x4E00 with 3 additional code points ends at 0x4E03, so 0x4E04 moves the
        // search right.
        if (*s + *extra < c) {
          a = mid + 1;
        } else {
          b = mid;
        }
      }
      if (!broken) {
        auto s = read_u24_at(t, base + a * 4);
        // When every range ends below c, a equals the capped count and s comes from bytes after
        // the list, hence the index test. The start test rejects a c that falls in a gap before
        // the range.
        if (s && a < std::min<std::size_t>(*n, t.size() / 4) && *s <= c) return DefaultGlyph{};
      }
    }
  }
  return NoMapping{};
}

}  // namespace tovu_text::opentype
