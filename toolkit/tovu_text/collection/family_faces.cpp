#include "tovu_text/collection/family_faces.h"

#include "tovu_core/unicode_case.h"
#include "tovu_text/collection/font_matching.h"
#include "tovu_text/opentype/utf8.h"

namespace tovu_text::collection {

namespace {

// Decodes one UTF-8 sequence at i; malformed bytes come out as U+FFFD, one byte each.
char32_t next_char(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  i += len;
  return c;
}

}  // namespace

std::string lower_case_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t out[3];
    int n = tovu_core::to_lower_full(next_char(name, i), out);
    for (int k = 0; k < n; ++k) opentype::append_utf8(key, out[k]);
  }
  return key;
}

const Face* FamilyFaces::best_face(const FontQuery& query) const {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> candidates;
  candidates.reserve(faces.size());
  for (const Face& f : faces) candidates.emplace_back(f.weight, f.style);
  auto i = best_match_index(candidates, query.weight, query.style);
  return i ? &faces[*i] : nullptr;
}

}  // namespace tovu_text::collection
