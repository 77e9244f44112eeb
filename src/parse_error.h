#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvik {

// The error of the launcher's line-based text parsers. Displays as its message alone.
class ParseError {
 public:
  explicit ParseError(std::string message) : message_(std::move(message)) {}

  // "line {n}: {message}", the wording of every message about one line.
  static ParseError at_line(std::size_t line_number, std::string_view message);

  std::string message() const { return message_; }
  friend bool operator==(const ParseError&, const ParseError&) = default;

 private:
  std::string message_;
};

// One line of a launcher text file (settings, instance file, release table) that is not
// skipped: numbered from 1 counting every line, trimmed of Unicode white space, neither empty
// nor a "#" comment.
struct TextLine {
  std::size_t number = 0;
  std::string_view text;   // the trimmed line
  std::string_view key;    // up to the first white space (the whole line when there is none)
  std::string_view value;  // the rest, trimmed again; empty when the line has no white space
  bool has_value = false;
};

// Splits at line feeds (a carriage return before one is dropped) and keeps the lines that
// count. The views point into text.
std::vector<TextLine> text_lines(std::string_view text);

}  // namespace orvik

template <>
struct fmt::formatter<orvik::ParseError> : fmt::formatter<std::string_view> {
  auto format(const orvik::ParseError& e, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
