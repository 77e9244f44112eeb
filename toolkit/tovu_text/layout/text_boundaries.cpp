/*
 * Collects the grapheme and word stops of a text, making sure both lists hold at least offset 0,
 * even for an empty text.
 */
#include "tovu_text/layout/text_boundaries.h"

#include <algorithm>

#include "tovu_text/layout/white_space.h"
#include "tovu_text/segment/grapheme.h"
#include "tovu_text/segment/word.h"

namespace tovu_text::layout {

TextBoundaries TextBoundaries::create(std::string_view text) {
  TextBoundaries b;
  segment::word_boundaries(text, b.words);
  // "ab cd" has boundaries 0, 2, 3 and 5; 2 precedes the space and goes, leaving 0, 3 and 5.
  std::erase_if(b.words, [&](std::size_t w) {
    return w != 0 && w < text.size() && is_white_space(common::utf8::decode(text, w).c);
  });
  if (b.words.empty() || b.words.front() != 0) b.words.insert(b.words.begin(), 0);
  if (b.words.back() != text.size()) b.words.push_back(text.size());
  segment::grapheme_boundaries(text, b.graphemes);
  if (b.graphemes.empty()) b.graphemes.push_back(0);
  return b;
}

}  // namespace tovu_text::layout
