/*
 * Walks UTF-8 text one decoded step at a time: each step yields a character or an invalid
 * sequence, and its length moves the position on in both cases. Validation and decoding stop at
 * the first invalid sequence, while trimming, splitting, counting and case mapping carry on past
 * it. The ASCII comparisons and number parsing work on plain bytes instead.
 */
#include "format/text.h"

#include <algorithm>

#include "common/unicode_case.h"
#include "common/utf8.h"
#include "format/unicode.h"

namespace orvik::format {
namespace {

namespace utf8 = common::utf8;

// Map writes its result into the array and returns how many characters it wrote: "ß" uppercases to
// two, "SS". Invalid bytes are copied through unchanged, so mapping never loses input.
template <int (*Map)(char32_t, char32_t*)>
std::string map_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const utf8::Decoded d = utf8::decode(s, pos);
    if (!d.valid) {
      out.append(s.substr(pos, d.length));
    } else {
      char32_t mapped[3];
      int n = Map(d.c, mapped);
      for (int i = 0; i < n; ++i) utf8::append(out, mapped[i]);
    }
    pos += d.length;
  }
  return out;
}

}  // namespace

bool is_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const utf8::Decoded d = utf8::decode(s, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  lossy_utf8_into(out, s);
  return out;
}

void lossy_utf8_into(std::string& out, std::string_view s) {
  // Clearing comes before any reading, so `s` must not view into `out`.
  out.clear();
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const utf8::Decoded d = utf8::decode(s, pos);
    if (d.valid) {
      out.append(s.substr(pos, d.length));
    } else {
      utf8::append(out, utf8::kReplacement);
    }
    pos += d.length;
  }
}

bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out) {
  if (pos >= s.size()) return false;
  const utf8::Decoded d = utf8::decode(s, pos);
  if (!d.valid) return false;
  out = d.c;
  pos += d.length;
  return true;
}

std::size_t count_code_points(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos += utf8::decode(s, pos).length;
  return n;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const utf8::Decoded d = utf8::decode(s, begin);
    if (!d.valid || !is_white_space(d.c)) break;
    begin += d.length;
  }
  // Scan forward once more to find where trailing white space starts: UTF-8 cannot be
  // decoded backwards safely when the text may hold invalid bytes.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < s.size();) {
    const utf8::Decoded d = utf8::decode(s, pos);
    pos += d.length;
    // Invalid bytes count as content. For "a b " the end goes to 1, stays there over the space,
    // moves to 3 after "b", and the last space leaves it at 3.
    if (!d.valid || !is_white_space(d.c)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> fields;
  // npos means no field is open.
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < s.size();) {
    const utf8::Decoded d = utf8::decode(s, pos);
    bool space = d.valid && is_white_space(d.c);
    if (space && start != std::string_view::npos) {
      fields.push_back(s.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = pos;
    }
    pos += d.length;
  }
  // A field that runs to the end of the text has no space after it to close it.
  if (start != std::string_view::npos) fields.push_back(s.substr(start));
  return fields;
}

std::string to_upper(std::string_view s) {
  return map_case<&common::to_upper_full>(s);
}
std::string to_lower(std::string_view s) {
  return map_case<&common::to_lower_full>(s);
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many bytes from `b` as `a` holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool ends_with_ascii_ci(std::string_view s, std::string_view suffix) {
  // The size check also keeps the subtraction from wrapping.
  return s.size() >= suffix.size() && equals_ascii_ci(s.substr(s.size() - suffix.size()), suffix);
}

bool parse_u64(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
    // Tests before multiplying, so `v` never wraps: at 1844674407370955161 a next digit of 5 gives
    // exactly UINT64_MAX and passes, while 6 is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  // Written only on success; a failed parse leaves `out` as it was.
  out = v;
  return true;
}

}  // namespace orvik::format
