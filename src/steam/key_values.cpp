/*
 * Reads quoted strings off the front of a line and builds key-value lookups from them. quoted
 * hands back the rest of its input, which key_value feeds in again for the value, and steam_value
 * tries key_value on one line after another until a key matches.
 */
#include "steam/key_values.h"

#include "format/text.h"
#include "format/unicode.h"

namespace orvik::steam {

namespace {

std::string_view drop_leading_white_space(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    char32_t c = 0;
    if (!format::decode_utf8(s, next, c) || !format::is_white_space(c)) break;
    pos = next;
  }
  return s.substr(pos);
}

}  // namespace

std::optional<Quoted> quoted(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      // A backslash at the very end has nothing to escape, so the string counts as unclosed.
      // Otherwise \" adds a quote without ending the string.
      if (++i == text.size()) return std::nullopt;
      out.push_back(text[i]);
    } else if (c == '"') {
      return Quoted{std::move(out), text.substr(i + 1)};
    } else {
      out.push_back(c);
    }
  }
  return std::nullopt;
}

std::optional<KeyValue> key_value(std::string_view line) {
  auto key = quoted(drop_leading_white_space(line));
  if (!key) return std::nullopt;
  // Fails for a key alone on its line, which is how block openers are passed over.
  auto value = quoted(drop_leading_white_space(key->rest));
  if (!value) return std::nullopt;
  return KeyValue{std::move(key->text), std::move(value->text)};
}

std::optional<std::string> steam_value(std::string_view text, std::string_view key) {
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    if (auto kv = key_value(line); kv && kv->key == key) return std::move(kv->value);
  }
  return std::nullopt;
}

}  // namespace orvik::steam
