/*
 * Decodes forward and stops at the first class that WB4 does not attach to the character before;
 * it keeps no state, so each call scans afresh.
 */
#include "tovu_text/segment/word_state.h"

#include "common/utf8.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::segment {

std::uint8_t next_significant_class(std::string_view rest) {
  using W = unicode::WordBreak;
  for (std::size_t i = 0; i < rest.size();) {
    const auto d = common::utf8::decode(rest, i);
    const W w = unicode::word_break_of(d.c);
    if (w != W::Extend && w != W::ZWJ && w != W::Format) return static_cast<std::uint8_t>(w);
    i += d.length;
  }
  return kNoWordClass;
}

}  // namespace tovu_text::segment
