/*
 * Writes text as a quoted, escaped literal and takes the outer quotes off again.
 */
#include "tovu_ui/widget/option_label.h"

namespace tovu_ui::widget {

std::string debug_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string strip_debug_quotes(std::string text) {
  // The size test keeps a lone quote, which is both front and back, whole.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace tovu_ui::widget
