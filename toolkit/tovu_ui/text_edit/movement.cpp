/*
 * Works out where caret moves, deletions and word or line picks land, without changing the text.
 * The layout knows only the shown string, so a text offset is turned into a display offset before
 * asking it, and the answer is turned back and then snapped. `step` may also write `goal_x`; the
 * other functions leave the state alone. The caller applies the returned caret or range.
 */
#include "tovu_ui/text_edit/movement.h"

#include <algorithm>

#include "tovu_text/layout/white_space.h"
#include "tovu_text/segment/grapheme.h"
#include "tovu_ui/stop.h"

namespace tovu_ui::text_edit::movement {
namespace {

using tovu_text::layout::Line;

// The layout's caret move from the caret, back in text offsets (unsnapped).
std::size_t moved(const EditState& state, const TextLayout& layout, const DisplayText& display,
                  CaretMove motion) {
  const Caret c = layout.move_caret(display.display_offset(state.selection.focus),
                                    state.selection.affinity, motion);
  return display.text_offset(c.offset);
}

const Line& line_at(const TextLayout& layout, std::size_t line) {
  // The indexing below relies on `stop_program` not returning.
  if (line >= layout.lines().size()) stop_program("line index out of range");
  return layout.lines()[line];
}

// Where a deletion by `unit` from the caret reaches, before or after it (unsnapped).
std::size_t unit_edge(std::string_view text, const EditState& state, const TextLayout& layout,
                      const DisplayText& display, TextUnit unit, bool after) {
  const std::size_t c = state.selection.focus;
  switch (unit) {
    case TextUnit::Grapheme:
      // Clusters are found in the real text, so neither bullets nor a composition need converting.
      return after ? tovu_text::segment::next_grapheme_boundary(text, c)
                   : tovu_text::segment::previous_grapheme_boundary(text, c);
    case TextUnit::Word:
      // A masked text counts as one word, as the layout sees only its bullets.
      if (display.masked()) return after ? text.size() : 0;
      return moved(state, layout, display, after ? CaretMove::NextWord : CaretMove::PreviousWord);
    case TextUnit::Line:
      return moved(state, layout, display, after ? CaretMove::LineEnd : CaretMove::LineStart);
  }
  return c;
}

}  // namespace

Caret step(std::string_view text, EditState& state, const TextLayout& layout,
           const DisplayText& display, CaretMove motion, bool extend) {
  const Selection& sel = state.selection;
  const std::size_t d = display.display_offset(sel.focus);
  Caret out;
  const bool horizontal = motion == CaretMove::Left || motion == CaretMove::Right;
  // Left or Right without `extend` drops a selection at its edge and moves no further: with 3..7
  // selected, Left gives 3 and Right gives 7. These are text offsets already.
  if (horizontal && !sel.is_collapsed() && !extend) {
    out = motion == CaretMove::Left ? Caret{sel.range().start, Affinity::Downstream}
                                    : Caret{sel.range().end, Affinity::Upstream};
  } else if (motion == CaretMove::Up || motion == CaretMove::Down) {
    // The first vertical move remembers the caret's x and later ones reuse it, so passing through
    // a short line does not lose the column.
    const float x = state.goal_x ? *state.goal_x : layout.caret_rect(d, sel.affinity).min.x;
    state.goal_x = x;
    const std::size_t line = layout.line_for_caret(d, sel.affinity);
    // Beyond the first or last line the caret goes to the very start or end; both are display
    // offsets, converted below with the hit test's.
    if (motion == CaretMove::Up && line == 0) {
      out = {0, Affinity::Downstream};
    } else if (motion == CaretMove::Down && line + 1 >= layout.lines().size()) {
      out = {layout.text_len(), Affinity::Upstream};
    } else {
      out = layout.hit_test_line(motion == CaretMove::Up ? line - 1 : line + 1, x);
    }
    out.offset = display.text_offset(out.offset);
  } else if (display.masked() && motion == CaretMove::PreviousWord) {
    out = {0, Affinity::Downstream};
  } else if (display.masked() && motion == CaretMove::NextWord) {
    out = {text.size(), Affinity::Upstream};
  } else {
    out = layout.move_caret(d, sel.affinity, motion);
    out.offset = display.text_offset(out.offset);
  }
  out.offset = snap_offset(text, out.offset);
  return out;
}

TextRange range_before_caret(std::string_view text, const EditState& state,
                             const TextLayout& layout, const DisplayText& display, TextUnit unit) {
  const std::size_t c = state.selection.focus;
  // `min` keeps the range in order: an edge beyond the caret gives an empty range, and deleting
  // that does nothing.
  return {std::min(snap_offset(text, unit_edge(text, state, layout, display, unit, false)), c), c};
}

TextRange range_after_caret(std::string_view text, const EditState& state, const TextLayout& layout,
                            const DisplayText& display, TextUnit unit) {
  const std::size_t c = state.selection.focus;
  return {c, std::max(snap_offset(text, unit_edge(text, state, layout, display, unit, true)), c)};
}

TextRange unit_range_at(std::string_view text, const TextLayout& layout, const DisplayText& display,
                        std::size_t offset, TextUnit unit) {
  const std::size_t o = snap_offset(text, offset);
  // Grapheme leaves this empty range as it is.
  TextRange r{o, o};
  switch (unit) {
    case TextUnit::Grapheme:
      break;
    case TextUnit::Word:
      if (display.masked()) {
        r = {0, text.size()};
        break;
      } else {
        const TextRange w = layout.word_range_at(display.display_offset(o));
        r.start = display.text_offset(w.start);
        r.end = std::max(r.start, display.text_offset(w.end));
        if (r.end <= text.size()) {
          // If the layout gives 0..4 for the first word of `foo bar`, this leaves 0..3, without
          // the space.
          r.end = tovu_text::layout::trim_trailing_white_space(text, r.start, r.end);
        }
      }
      break;
    case TextUnit::Line: {
      const std::size_t index =
          layout.line_for_caret(display.display_offset(o), Affinity::Downstream);
      const TextRange& line = line_at(layout, index).range;
      r = {display.text_offset(line.start), display.text_offset(line.end)};
      // The line feed must go first: a line `ab\r\n` at 0..4 shrinks to 0..3 and then to 0..2.
      if (r.end > r.start && r.end <= text.size() && text[r.end - 1] == '\n') --r.end;
      if (r.end > r.start && r.end <= text.size() && text[r.end - 1] == '\r') --r.end;
      break;
    }
  }
  r.start = snap_offset(text, r.start);
  // Snapping each end on its own must not leave the end below the start.
  r.end = std::max(r.start, snap_offset(text, r.end));
  return r;
}

}  // namespace tovu_ui::text_edit::movement
