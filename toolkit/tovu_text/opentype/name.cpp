/*
 * Extracts a font's family, subfamily, full and PostScript names from its name table.
 * FontNames::parse gathers the records whose strings lie inside the table, lookup decodes the
 * best-ranked record for one name id, and lookup_first tries several ids in turn. A header, record
 * array or storage offset that does not fit is an error, while a missing name only yields a
 * default or nullopt.
 */
#include "tovu_text/opentype/name.h"

#include <vector>

#include "common/utf8.h"
#include "tovu_text/opentype/mac_roman.h"

namespace tovu_text::opentype {

std::string decode_utf16_be(Bytes b) {
  std::string out;
  std::size_t n = b.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = u16_unchecked(&b[2 * i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      char32_t lo = u16_unchecked(&b[2 * i + 2]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        common::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate that reaches this line has no partner and becomes U+FFFD; the unit after it is
    // still decoded on its own.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    common::utf8::append(out, u);
  }
  return out;
}

namespace {

// Lower is better; none means the record is not considered.
std::optional<int> rank(const NameRecord& r) {
  if (r.platform_id == 3) {
    if (r.language_id == 1033) return 0;
    // A low byte of 9 is English of any region, so 2057 (0x0809) ranks just behind 1033, US
    // English.
    if ((r.language_id & 0xFF) == 9) return 1;
    return 4;
  }
  if (r.platform_id == 0) return 2;
  if (r.platform_id == 1 && r.encoding_id == 0 && r.language_id == 0) return 3;
  return std::nullopt;
}

std::optional<std::string> lookup(Bytes t, const std::vector<NameRecord>& records,
                                  std::uint16_t name_id) {
  const NameRecord* best = nullptr;
  int best_rank = 0;
  for (const NameRecord& r : records) {
    if (r.name_id != name_id) continue;
    auto k = rank(r);
    if (!k) continue;
    // The strict comparison keeps the earliest of equally ranked records.
    if (!best || *k < best_rank) {
      best = &r;
      best_rank = *k;
    }
  }
  if (!best) return std::nullopt;
  // Stays in bounds because parse kept only records that end inside t.
  Bytes s = t.subspan(best->start, best->length);
  std::string text = best->platform_id == 1 ? decode_mac_roman(s) : decode_utf16_be(s);
  // An empty string counts as missing, which lets lookup_first go on to its next id.
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> lookup_first(Bytes t, const std::vector<NameRecord>& records,
                                        std::initializer_list<std::uint16_t> ids) {
  for (std::uint16_t id : ids) {
    if (auto s = lookup(t, records, id)) return s;
  }
  return std::nullopt;
}

}  // namespace

std::expected<FontNames, FontError> FontNames::parse(Bytes t) {
  constexpr Tag tag("name");
  if (t.size() < 6) return std::unexpected(FontError::truncated(tag));
  std::size_t count = u16_unchecked(&t[2]);
  std::size_t storage = u16_unchecked(&t[4]);
  if (storage > t.size() || t.size() - 6 < 12 * count) {
    return std::unexpected(FontError::truncated(tag));
  }
  std::vector<NameRecord> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* r = &t[6 + 12 * i];
    std::size_t length = u16_unchecked(r + 8);
    std::size_t offset = u16_unchecked(r + 10);
    // One bad record is dropped without failing the table; the sum of three values this small
    // cannot overflow.
    if (storage + offset + length > t.size()) continue;
    records.push_back({storage + offset, length, u16_unchecked(r), u16_unchecked(r + 2),
                       u16_unchecked(r + 4), u16_unchecked(r + 6)});
  }
  FontNames names;
  // Ids 16 and 17, the typographic family and subfamily, are preferred to the older 1 and 2.
  names.family = lookup_first(t, records, {16, 1}).value_or("");
  names.subfamily = lookup_first(t, records, {17, 2}).value_or("Regular");
  names.full_name = lookup(t, records, 4);
  names.postscript_name = lookup(t, records, 6);
  return names;
}

}  // namespace tovu_text::opentype
