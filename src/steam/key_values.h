#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "format/text.h"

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

using format::Lines;

}  // namespace orvik::steam
