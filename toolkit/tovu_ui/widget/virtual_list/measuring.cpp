/*
 * Feeds the heights that rows got in the previous frame's layout back into the list's remembered
 * heights, and shifts the scroll offset so that the row at the top of the view stays where it was
 * on screen. The anchor saved when the frame begins is the reference, so that step has to come
 * before any correction. Learned heights move row offsets, and the correction then compares the
 * anchor row's new offset with its saved top. How much has already been corrected is kept in the
 * list state, which lets a frame that is built more than once repeat the steps.
 */
#include "tovu_ui/widget/virtual_list/measuring.h"

#include <cmath>
#include <vector>

#include "tovu_ui/scroll/scroll_state.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::virtual_list {

void begin_frame(const ui::Ui& ui, Id list) {
  ui.memory<ListState>(list_state_id(list), [](ListState& s) {
    s.previous_anchor = s.anchor;
    s.applied_shift = 0;
  });
}

void store_heights(scroll::RowHeights& heights, std::span<const MeasuredRow> measured,
                   float tolerance) {
  for (const MeasuredRow& m : measured) {
    if (m.row >= heights.count()) continue;
    if (heights.is_known(m.row)) {
      const float old = heights.height_of(m.row);
      // Within a device pixel the old height stays, so rounding cannot make the list creep.
      if (!(std::abs(old - m.height) > tolerance)) continue;
    }
    heights.set_height(m.row, m.height);
  }
}

void learn_row_heights(const ui::Ui& ui, Id list, const RowSource& source) {
  // A copy, so the ranges can be walked inside the state read below without entering the list's
  // memory again.
  const std::vector<scroll::RowRange> ranges =
      ui.memory<ListState>(list_state_id(list), [](ListState& s) { return s.built_ranges; });
  const Id rows = rows_id(list);
  float tolerance = 0;
  std::vector<MeasuredRow> measured;
  const bool laid_out = read_state(ui.context, "a virtual list's rows", [&](StateView s) {
    // One device pixel in layout units plus a little room for float error: at scale 2 this is 0.5
    // + 0.01 = 0.51.
    tolerance = 1 / s.scale() + 0.01f;
    const frame::RetainedFrame* kept = s.previous_frame();
    if (!kept) return false;
    for (const scroll::RowRange& r : ranges) {
      // The ranges come from an earlier build, so the list may have fewer rows by now.
      for (std::uint64_t i = r.start; i < r.end && i < source.count; ++i) {
        if (std::optional<Rect> rect = kept->rect_of(row_id(rows, i))) {
          measured.push_back({i, rect->height()});
        }
      }
    }
    return true;
  });
  // Without a previous frame there is nothing to learn, and the remembered heights stay as they
  // are.
  if (!laid_out) return;
  source.with_heights(ui, [&](scroll::RowHeights& h) { store_heights(h, measured, tolerance); });
}

void keep_anchor_still(const ui::Ui& ui, Id list, const RowSource& source) {
  const std::optional<Anchor> previous =
      ui.memory<ListState>(list_state_id(list), [](ListState& s) { return s.previous_anchor; });
  // With no anchor yet, or with the anchor row gone from a shorter list, there is no position to
  // hold.
  if (!previous || previous->row >= source.count) return;
  const float now = source.with(
      ui, [&](const scroll::RowOffsets& rows) { return rows.offset_of(previous->row); });
  // The shift is measured from the frame's start, so only the part not yet applied may be added.
  // If the anchor's top was 400 and is now 430, the offset moves by 30; if a second pass finds
  // 436, d is 36 and the offset moves by 6 more.
  const float d = now - previous->top;
  const float delta = ui.memory<ListState>(list_state_id(list), [&](ListState& s) {
    const float change = d - s.applied_shift;
    s.applied_shift = d;
    return change;
  });
  if (delta == 0) return;
  ui.memory<scroll::ScrollState>(Id::with(list, "scroll"), [&](scroll::ScrollState& s) {
    auto shifted = [&](float v) {
      const float moved = v + delta;
      return std::isnan(moved) ? 0.0f : std::fmax(moved, 0.0f);
    };
    s.offset.y = shifted(s.offset.y);
    // A scroll target is in the same content coordinates as the offset, so it has to move along
    // with it.
    if (s.target) s.target->y = shifted(s.target->y);
  });
}

}  // namespace tovu_ui::widget::virtual_list
