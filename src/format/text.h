#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 and the text rules the launcher's files and messages share.
namespace orvik::format {

bool is_utf8(std::string_view s);

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string lossy_utf8(std::string_view s);
// The same written over `out`, which keeps its room.
void lossy_utf8_into(std::string& out, std::string_view s);

// Decodes one scalar value at pos and advances pos past it. False at the end of the text or
// on an invalid sequence (pos is left unchanged then).
bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out);

// Counts scalar values; each ill-formed sequence (maximal subpart) counts one.
std::size_t count_code_points(std::string_view s);

// Unicode White_Space at both ends. The input is expected to be UTF-8; invalid bytes are
// never white space.
std::string_view trim_white_space(std::string_view s);

// Fields separated by runs of Unicode White_Space; no empty fields.
std::vector<std::string_view> split_white_space(std::string_view s);

// Full, context-free case mappings (one character may become several).
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);

// ASCII letters only: every other byte, UTF-8 ones included, stays as it is.
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool equals_ascii_ci(std::string_view a, std::string_view b);
// The suffix is ASCII, so a tail that starts inside a multi-byte character never matches.
bool ends_with_ascii_ci(std::string_view s, std::string_view suffix);

// Walks the lines of a text: split at line feeds, a carriage return before a line feed dropped,
// and a final line feed ends the last line rather than starting an empty one.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t lf = rest_.find('\n');
    line = rest_.substr(0, lf);
    if (lf == std::string_view::npos) {
      rest_ = {};
    } else {
      if (line.ends_with('\r')) line.remove_suffix(1);
      rest_.remove_prefix(lf + 1);
    }
    return true;
  }

 private:
  std::string_view rest_;
};

// ASCII decimal digits only: no sign, no spaces, not empty, no overflow.
bool parse_u64(std::string_view s, std::uint64_t& out);

}  // namespace orvik::format
