/*
 * Holds the type-ahead rules as functions without stored state: typed text is stripped of control
 * characters, joined to a recent prefix and matched against labels. The caller keeps the prefix
 * and the time of its last key.
 */
#include "tovu_ui/widget/dropdown/navigation.h"

#include "common/utf8.h"
#include "tovu_text/collection/family_faces.h"

namespace tovu_ui::widget::dropdown {

namespace utf8 = common::utf8;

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
  std::string q = tovu_text::collection::lower_case_key(prefix);
  if (visible == 0 || q.empty()) return std::nullopt;
  // One letter typed again and again cycles through the options starting with it.
  const std::string_view first = std::string_view(q).substr(0, utf8::decode(q, 0).length);
  // Lengths are in bytes, so a multi-byte letter is compared as a whole unit. Lower-casing came
  // first, so "Bb" also counts as a repeat and shrinks to "b", while "ba" stays a two-letter
  // prefix.
  bool repeated = q.size() % first.size() == 0;
  for (std::size_t at = 0; repeated && at < q.size(); at += first.size()) {
    repeated = std::string_view(q).substr(at, first.size()) == first;
  }
  if (repeated) q.resize(first.size());
  const bool single = q.size() == first.size();
  // The remainder wraps the start: a single letter with highlight 4 of 5 begins at 0. The
  // highlight itself is then tried last, so it is still found when it is the sole match.
  const std::size_t start = (single ? highlight + 1 : highlight) % visible;
  for (std::size_t k = 0; k < visible; ++k) {
    const std::size_t p = (start + k) % visible;
    if (tovu_text::collection::lower_case_key(label(p)).starts_with(q)) return p;
  }
  return std::nullopt;
}

}  // namespace tovu_ui::widget::dropdown
