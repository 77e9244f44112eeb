/*
 * Sorts the glyphs of each run of two or more combining marks by an adjusted combining class, then
 * brings certain modifier marks to the front of the run. The order is worked out on keys and
 * indices in the caller's scratch, and the glyphs are moved only if it differs from the text's.
 * The characters themselves stay as they are, so after a move glyph and character indices no
 * longer match inside that run.
 */
#include "tovu_text/shape/arabic_mark_reordering.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tovu_text/shape/mark_sort.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {
namespace {

// Shadda sorts before fathatan to kasra, which keep their relative order.
unsigned arabic_key(char32_t c) {
  // Class 33 takes key 27 and classes 27 to 32 move up to 28 to 33, so no two of these classes
  // share a key.
  unsigned cc = unicode::canonical_combining_class_of(c);
  if (cc == 33) return 27;
  if (cc >= 27 && cc <= 32) return cc + 1;
  return cc;
}

// Marks that modify the letter rather than add a vowel: they belong right on the base.
bool is_modifier_combining_mark(char32_t c) {
  switch (c) {
    case 0x0654:
    case 0x0655:
    case 0x0658:
    case 0x06DC:
    case 0x06E3:
    case 0x06E7:
    case 0x06E8:
    case 0x08CA:
    case 0x08CB:
    case 0x08CD:
    case 0x08CE:
    case 0x08CF:
    case 0x08D3:
    case 0x08F3:
      return true;
    default:
      return false;
  }
}

using Mark = ArabicMarkScratch::Mark;

void reorder_run(std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                 std::size_t start, std::size_t end, ArabicMarkScratch& scratch) {
  std::vector<Mark>& order = scratch.order;
  order.clear();
  for (std::size_t i = start; i < end; ++i) order.push_back({arabic_key(characters[i].character), i});
  // The sort has to be stable, as marks with equal keys must stay in text order.
  stable_sort_marks(order.begin(), order.end(), [](const Mark& m) { return m.key; });
  std::size_t front = 0;  // end of the groups already moved to the front
  std::size_t i = 0;
  // The keys ascend, so `i` carries over from 220 to 230. For 0651, 0654, 0655 the sort gives
  // 0651, 0655, 0654; the first pass moves 0655 to the front, the second puts 0654 behind it, and
  // 0651 ends last.
  for (unsigned cc : {220u, 230u}) {
    while (i < order.size() && order[i].key < cc) ++i;
    if (i == order.size()) break;
    if (order[i].key > cc) continue;
    // Takes the modifiers that lead their class group; one standing after another mark of that
    // class stays put.
    std::size_t j = i;
    while (j < order.size() && order[j].key == cc &&
           is_modifier_combining_mark(characters[order[j].index].character)) {
      ++j;
    }
    if (j == i) continue;
    std::rotate(order.begin() + static_cast<std::ptrdiff_t>(front),
                order.begin() + static_cast<std::ptrdiff_t>(i),
                order.begin() + static_cast<std::ptrdiff_t>(j));
    front += j - i;
    i = j;
  }
  bool changed = false;
  for (std::size_t k = 0; k < order.size(); ++k) changed |= order[k].index != start + k;
  if (!changed) return;
  std::vector<GlyphInfo>& infos = scratch.infos;
  infos.clear();
  // Gathered in a second list first, since writing in place would overwrite glyphs still to be
  // read.
  for (const Mark& m : order) infos.push_back(buffer.infos[m.index]);
  std::copy(infos.begin(), infos.end(), buffer.infos.begin() + static_cast<std::ptrdiff_t>(start));
  // The glyphs are now out of text order, so the run becomes one cluster.
  buffer.merge_clusters(start, end);
}

}  // namespace

void reorder_arabic_marks(std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                          ArabicMarkScratch& scratch) {
  const std::size_t n = std::min(characters.size(), buffer.size());
  for (std::size_t i = 0; i < n;) {
    if (unicode::canonical_combining_class_of(characters[i].character) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < n && unicode::canonical_combining_class_of(characters[end].character) != 0) ++end;
    if (end - i > 1) reorder_run(characters, buffer, i, end, scratch);
    i = end;
  }
}

}  // namespace tovu_text::shape
