/*
 * Splits one paragraph into line ranges, each starting where the one before ended, so together
 * they cover it without gaps. A Fitter measures from the current line's start and scans the break
 * candidates in order. When none fits, the line takes a break that overflows or, outside Word
 * mode, a grapheme boundary before it.
 */
#include "tovu_text/layout/line_breaker.h"

#include <algorithm>

#include "tovu_text/layout/white_space.h"

namespace tovu_text::layout {
namespace {

// The offsets of `list` strictly between lo and hi.
std::span<const std::size_t> between(std::span<const std::size_t> list, std::size_t lo,
                                     std::size_t hi) {
  // The list must be sorted; if hi is not above lo the result is empty.
  auto first = std::upper_bound(list.begin(), list.end(), lo);
  auto last = std::lower_bound(first, list.end(), hi);
  if (last < first) last = first;
  return {first, last};
}

struct Fitter {
  const BreakInput& in;
  std::size_t s;

  bool fits(std::size_t b) const {
    const std::size_t t = trim_trailing_white_space(in.text, s, b);
    return in.widths->width_between(s, t) <= *in.width + kFitTolerance;
  }
  // The last candidate that fits before the first that does not; `tail` is tried last.
  std::optional<std::size_t> scan(std::span<const std::size_t> candidates,
                                  std::optional<std::size_t> tail) const {
    std::optional<std::size_t> last;
    for (std::size_t c : candidates) {
      // The scan ends at the first misfit, so the tail is tried only when every candidate fitted.
      if (!fits(c)) return last;
      last = c;
    }
    if (tail && fits(*tail)) last = tail;
    return last;
  }
};

}  // namespace

void break_lines(const BreakInput& in, std::vector<TextRange>& out) {
  out.clear();
  const ParagraphSpan& p = in.paragraph;
  if (in.wrap == WrapMode::NoWrap || !in.width) {
    out.push_back({p.start, p.end});
    return;
  }
  std::size_t s = p.start;
  for (;;) {
    const Fitter fit{in, s};
    const auto candidates = in.wrap == WrapMode::Grapheme
                                ? between(in.graphemes, s, p.content_end)
                                : between(in.soft_breaks, s, p.end);
    std::optional<std::size_t> next = fit.scan(candidates, p.end);
    if (!next) {
      // Nothing fits, so the line overflows up to its first break, or to the paragraph's end if
      // there is none.
      next = candidates.empty() ? p.end : candidates.front();
      if (in.wrap != WrapMode::Word) {
        const auto inside = between(in.graphemes, s, std::min(p.content_end, *next));
        if (auto g = fit.scan(inside, std::nullopt)) {
          next = g;
        } else if (!inside.empty()) {
          // Not even one grapheme fits; taking it anyway moves the line's start forward, so the
          // loop cannot stall.
          next = inside.front();
        }
      }
    }
    out.push_back({s, *next});
    if (*next >= p.end) break;
    s = *next;
  }
}

}  // namespace tovu_text::layout
