#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace tovu_ui::widget {

// The debugging text of a value, the customisation point of option labels. Flags give "true"
// or "false", numbers their digits and text itself in double quotes with `"` and `\` escaped;
// a type of the caller (an enumeration) gives its own by a `debug_text` overload in its
// namespace, found by argument-dependent lookup.
inline std::string debug_text(bool value) {
  return value ? "true" : "false";
}
std::string debug_text(std::string_view text);
inline std::string debug_text(const char* text) {
  return debug_text(std::string_view(text));
}
inline std::string debug_text(const std::string& text) {
  return debug_text(std::string_view(text));
}
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) std::string debug_text(T value) {
  return fmt::format("{}", value);
}

// A debugging text without its surrounding double quotes, when it has both; escapes inside stay.
std::string strip_debug_quotes(std::string text);

// The text a choice widget shows for a value when the caller gives none.
template <class T>
std::string debug_label(const T& value) {
  return strip_debug_quotes(debug_text(value));
}

}  // namespace tovu_ui::widget
