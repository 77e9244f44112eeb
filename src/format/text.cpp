#include "format/text.h"

#include "format/unicode.h"

namespace orvik::format {
namespace {

struct Decoded {
  char32_t c;
  std::size_t len;  // bytes used; for an invalid sequence, its maximal subpart (at least 1)
  bool valid;
};

// Well-formed UTF-8 per the Unicode table of byte sequences: second-byte ranges exclude
// overlong forms, surrogates and values past U+10FFFF.
Decoded decode_at(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return {0xFFFD, i, false};
    unsigned char b = byte(pos + i);
    unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) return {0xFFFD, i, false};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, need + 1, true};
}

template <int (*Map)(char32_t, char32_t*)>
std::string map_case(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    Decoded d = decode_at(s, pos);
    if (!d.valid) {
      out.append(s.substr(pos, d.len));
    } else {
      char32_t mapped[3];
      int n = Map(d.c, mapped);
      for (int i = 0; i < n; ++i) append_utf8(out, mapped[i]);
    }
    pos += d.len;
  }
  return out;
}

}  // namespace

bool is_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    if (!d.valid) return false;
    pos += d.len;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  lossy_utf8_into(out, s);
  return out;
}

void lossy_utf8_into(std::string& out, std::string_view s) {
  out.clear();
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    if (d.valid) {
      out.append(s.substr(pos, d.len));
    } else {
      append_utf8(out, 0xFFFD);
    }
    pos += d.len;
  }
}

bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out) {
  if (pos >= s.size()) return false;
  Decoded d = decode_at(s, pos);
  if (!d.valid) return false;
  out = d.c;
  pos += d.len;
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t count_code_points(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos += decode_at(s, pos).len;
  return n;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    Decoded d = decode_at(s, begin);
    if (!d.valid || !is_white_space(d.c)) break;
    begin += d.len;
  }
  // Scan forward once more to find where trailing white space starts: UTF-8 cannot be
  // decoded backwards safely when the text may hold invalid bytes.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    pos += d.len;
    if (!d.valid || !is_white_space(d.c)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> fields;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < s.size();) {
    Decoded d = decode_at(s, pos);
    bool space = d.valid && is_white_space(d.c);
    if (space && start != std::string_view::npos) {
      fields.push_back(s.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = pos;
    }
    pos += d.len;
  }
  if (start != std::string_view::npos) fields.push_back(s.substr(start));
  return fields;
}

std::string to_upper(std::string_view s) { return map_case<&to_upper_full>(s); }
std::string to_lower(std::string_view s) { return map_case<&to_lower_full>(s); }

bool parse_u64(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}

}  // namespace orvik::format
