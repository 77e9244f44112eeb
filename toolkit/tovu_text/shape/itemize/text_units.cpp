/*
 * Walks a paragraph's text one grapheme cluster at a time and emits back-to-back units, each
 * holding one style run and one bidi level. Style runs are looked up by absolute byte offset and
 * levels by offset from `start`, so both kinds of offset travel together through the loop. The
 * returning overload only wraps the one that refills a caller's vector.
 */
#include "tovu_text/shape/itemize/text_units.h"

#include "common/utf8.h"
#include "tovu_text/segment/grapheme.h"

namespace tovu_text::shape::itemize {

void split_into_units(std::string_view text, std::size_t start, std::size_t content_end,
                      const bidi::BidiParagraph& paragraph, std::span<const StyleRun> runs,
                      std::vector<TextUnit>& out) {
  out.clear();
  if (content_end <= start || runs.empty()) return;
  const std::string_view slice = text.substr(start, content_end - start);
  std::size_t k = 0;
  // Runs are only ever looked up forwards: positions arrive in text order.
  auto run_of = [&](std::size_t absolute) {
    while (k + 1 < runs.size() && runs[k + 1].start <= absolute) ++k;
    return k;
  };
  // Offsets past the stored levels take the paragraph's own level.
  auto level_of = [&](std::size_t relative) {
    return relative < paragraph.levels.size() ? paragraph.levels[relative] : paragraph.level;
  };
  segment::GraphemeScanner clusters(slice, 0);
  std::size_t a = 0;
  while (auto next = clusters.next()) {
    const std::size_t b = *next;
    if (b <= a) continue;
    TextUnit open{start + a, 0, run_of(start + a), level_of(a)};
    // Steps by whole characters, so a cut never lands inside one: a 3-byte cluster of "e" and
    // U+0301 with a new run at byte 1 gives [0,1) and [1,3).
    for (std::size_t c = a + common::utf8::decode(slice, a).length; c < b;
         c += common::utf8::decode(slice, c).length) {
      const std::size_t run = run_of(start + c);
      const std::uint8_t level = level_of(c);
      if (run != open.run || level != open.level) {
        open.end = start + c;
        out.push_back(open);
        open = {start + c, 0, run, level};
      }
    }
    open.end = start + b;
    out.push_back(open);
    a = b;
  }
}

std::vector<TextUnit> split_into_units(std::string_view text, std::size_t start,
                                       std::size_t content_end,
                                       const bidi::BidiParagraph& paragraph,
                                       std::span<const StyleRun> runs) {
  std::vector<TextUnit> out;
  split_into_units(text, start, content_end, paragraph, runs, out);
  return out;
}

}  // namespace tovu_text::shape::itemize
