#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout {

std::optional<Coverage> Coverage::parse(Bytes b) {
  auto format = read_u16_at(b, 0);
  auto count = read_u16_at(b, 2);
  if (!format || !count) return std::nullopt;
  std::size_t size = *format == 1 ? 2 : *format == 2 ? 6 : 0;
  if (size == 0 || b.size() - 4 < size * *count) return std::nullopt;
  return Coverage{*format, *count, b.subspan(4, size * *count)};
}

std::optional<Coverage> Coverage::at_offset(Bytes base, std::size_t at) {
  auto sub = offset16(base, at);
  if (!sub) return std::nullopt;
  return parse(*sub);
}

std::optional<std::uint16_t> Coverage::index(GlyphId g) const {
  const std::uint8_t* p = records.data();
  if (format == 1) {
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      GlyphId v = u16_unchecked(p + 2 * mid);
      if (v < g) {
        lo = mid + 1;
      } else if (v > g) {
        hi = mid;
      } else {
        return static_cast<std::uint16_t>(mid);
      }
    }
    return std::nullopt;
  }
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const std::uint8_t* r = p + 6 * mid;
    GlyphId start = u16_unchecked(r), end = u16_unchecked(r + 2);
    if (g < start) {
      hi = mid;
    } else if (g > end) {
      lo = mid + 1;
    } else {
      std::uint16_t base = u16_unchecked(r + 4);
      auto idx = static_cast<std::uint16_t>(base + (g - start));
      if (idx < base) return std::nullopt;  // wrapped past 65535
      return idx;
    }
  }
  return std::nullopt;
}

std::optional<ClassDef> ClassDef::parse(Bytes b) {
  auto format = read_u16_at(b, 0);
  if (!format) return std::nullopt;
  if (*format == 1) {
    auto start = read_u16_at(b, 2);
    auto count = read_u16_at(b, 4);
    if (!start || !count || b.size() - 6 < 2u * *count) return std::nullopt;
    return ClassDef{1, *start, *count, b.subspan(6, 2u * *count)};
  }
  if (*format == 2) {
    auto count = read_u16_at(b, 2);
    if (!count || b.size() - 4 < 6u * *count) return std::nullopt;
    return ClassDef{2, 0, *count, b.subspan(4, 6u * *count)};
  }
  return std::nullopt;
}

std::uint16_t ClassDef::class_of(GlyphId g) const {
  const std::uint8_t* p = records.data();
  if (format == 1) {
    if (g < start_glyph) return 0;
    auto i = static_cast<std::uint16_t>(g - start_glyph);
    return i < count ? u16_unchecked(p + 2 * i) : 0;
  }
  if (format != 2) return 0;
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const std::uint8_t* r = p + 6 * mid;
    if (g < u16_unchecked(r)) {
      hi = mid;
    } else if (g > u16_unchecked(r + 2)) {
      lo = mid + 1;
    } else {
      return u16_unchecked(r + 4);
    }
  }
  return 0;
}

std::optional<SortedRecord> find_sorted_record(Bytes records, std::size_t record_size, GlyphId g) {
  std::size_t lo = 0, hi = records.size() / record_size;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    GlyphId v = u16_unchecked(records.data() + mid * record_size);
    if (v < g) {
      lo = mid + 1;
    } else if (v > g) {
      hi = mid;
    } else {
      return SortedRecord{mid, records.subspan(mid * record_size, record_size)};
    }
  }
  return std::nullopt;
}

}  // namespace tovu_text::opentype::layout
