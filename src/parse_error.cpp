/*
 * Cuts text into key and value lines in one pass, and words errors about a line. text_lines trims
 * and filters each line before find_white_space looks for the end of its key. What a key or value
 * means is left to the caller, who can pass the line's number to at_line.
 */
#include "parse_error.h"

#include "format/text.h"
#include "format/unicode.h"

namespace orvik {

ParseError ParseError::at_line(std::size_t line_number, std::string_view message) {
  return ParseError(fmt::format("line {}: {}", line_number, message));
}

namespace {

// Byte offset of the first white-space character, or npos. Bytes that are not UTF-8 are
// never white space.
std::size_t find_white_space(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t at = pos;
    char32_t c;
    if (!format::decode_utf8(s, pos, c)) {
      // Steps one byte on from where decoding began, so the loop moves forward whatever the failed
      // call did to `pos`.
      pos = at + 1;
      continue;
    }
    if (format::is_white_space(c)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<TextLine> text_lines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view raw = text.substr(start, end == std::string_view::npos ? end : end - start);
    // A final line feed adds no empty line: "a\n" gives one line.
    start = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    if (end != std::string_view::npos && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    std::string_view trimmed = format::trim_white_space(raw);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    TextLine line{
        .number = number, .text = trimmed, .key = trimmed, .value = {}, .has_value = false};
    std::size_t split = find_white_space(trimmed);
    if (split != std::string_view::npos) {
      line.key = trimmed.substr(0, split);
      // "name  My Game" gives the key "name" and the value "My Game".
      line.value = format::trim_white_space(trimmed.substr(split));
      line.has_value = true;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace orvik
