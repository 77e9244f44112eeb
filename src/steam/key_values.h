#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Steam's text key-value files, read line by line: the launcher never builds a tree of them,
// it takes the first line that carries the wanted key, at whatever depth it stands.
namespace orvik::steam {

struct Quoted {
  std::string text;       // unescaped
  std::string_view rest;  // after the closing quote
};

// A quoted string at the very start of text. A backslash makes the next character literal,
// whatever it is.
std::optional<Quoted> quoted(std::string_view text);

struct KeyValue {
  std::string key;
  std::string value;

  friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

// A line of the form `"key" "value"` (leading white space allowed, anything after the
// value ignored). A line holding only a key opens a block and is not a key-value line.
std::optional<KeyValue> key_value(std::string_view line);

// The value of the first key-value line whose key equals key byte for byte; nesting ignored.
std::optional<std::string> steam_value(std::string_view text, std::string_view key);

// Walks the lines of a text: split at line feeds, a carriage return before a line feed dropped.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  bool next(std::string_view& line) {
    if (done_) return false;
    std::size_t lf = text_.find('\n', pos_);
    std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
    line = text_.substr(pos_, end - pos_);
    if (lf == std::string_view::npos) {
      done_ = true;
    } else {
      if (line.ends_with('\r')) line.remove_suffix(1);
      pos_ = lf + 1;
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

}  // namespace orvik::steam
