#include "format/shown_text.h"

#include <string_view>

namespace orvik::format {

void shorten_for_display(std::string& text, std::size_t cap) {
  if (text.size() <= cap) return;
  constexpr std::string_view kEllipsis = "\u2026";
  std::size_t keep = cap > kEllipsis.size() ? cap - kEllipsis.size() : 0;
  // Back up over continuation bytes so no character is cut in two.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  text.resize(keep);
  text += kEllipsis;
  text.shrink_to_fit();
}

}  // namespace orvik::format
