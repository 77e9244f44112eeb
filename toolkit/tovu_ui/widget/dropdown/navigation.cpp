#include "tovu_ui/widget/dropdown/navigation.h"

#include "tovu_text/collection/family_faces.h"
#include "tovu_text/unicode/utf8.h"

namespace tovu_ui::widget::dropdown {

namespace utf8 = tovu_text::unicode::utf8;

std::string printable_text(std::string_view typed) {
  std::string out;
  for (std::size_t i = 0; i < typed.size();) {
    const utf8::Decoded d = utf8::decode(typed, i);
    const bool control = d.c < 32 || (d.c >= 127 && d.c <= 159);
    if (!control) out.append(typed.substr(i, d.length));
    i += d.length;
  }
  return out;
}

std::string extended_type_ahead(std::string_view prefix, std::optional<Duration> last_key,
                                Duration now, std::string_view typed) {
  if (last_key && now - *last_key <= kTypeAheadWindow) {
    std::string out(prefix);
    out.append(typed);
    return out;
  }
  return std::string(typed);
}

std::optional<std::size_t> type_ahead_target(std::size_t visible, std::size_t highlight,
                                             std::string_view prefix, const PositionLabel& label) {
  const std::string q = tovu_text::collection::lower_case_key(prefix);
  if (visible == 0 || q.empty()) return std::nullopt;
  const bool single = utf8::decode(q, 0).length == q.size();
  const std::size_t start = (single ? highlight + 1 : highlight) % visible;
  for (std::size_t k = 0; k < visible; ++k) {
    const std::size_t p = (start + k) % visible;
    if (tovu_text::collection::lower_case_key(label(p)).starts_with(q)) return p;
  }
  return std::nullopt;
}

}  // namespace tovu_ui::widget::dropdown
