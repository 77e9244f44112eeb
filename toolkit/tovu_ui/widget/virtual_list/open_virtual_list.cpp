/*
 * Chooses which rows of a long list to build for a view, and builds them as nodes in a column with
 * spacers standing in for the rows left out. The plan is made from the row offsets, the scroll
 * offset and an optional pinned row. The caller then opens the planned rows strictly in order,
 * since nodes join the column as they are opened and each run's spacer is added just before its
 * first row. Closing the list reads the scroll offset again and asks for another pass when the
 * built rows no longer cover the view, or when a planned row above the anchor has no measured
 * height.
 */
#include "tovu_ui/widget/virtual_list/open_virtual_list.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovu_ui/stop.h"
#include "tovu_ui/widget/access_slots.h"
#include "tovu_ui/widget/virtual_list.h"
#include "tovu_ui/widget/virtual_list/list_state.h"

namespace tovu_ui::widget {

namespace virtual_list {

scroll::RowRange visible_window(const scroll::RowOffsets& rows, bool measured, float offset,
                                float viewport) {
  const std::uint64_t n = rows.count();
  if (n == 0) return {0, 0};
  // Fixed rows with no pitch would stack every row at 0: build a few, not all.
  if (!measured && !(rows.height_of(0) + rows.gap() > 0)) return {0, std::min<std::uint64_t>(n, 3)};
  // The result is half open, so two rows of margin are first - 2 and last + 3. If the view touches
  // rows 5 to 8, the window is {3, 11}, rows 3 to 10; with only 9 rows it ends at 9. The test on
  // first keeps the unsigned subtraction from wrapping at rows 0 and 1.
  const std::uint64_t first = rows.row_at(std::fmax(offset, 0.0f));
  const std::uint64_t last = rows.row_at(std::fmax(offset + viewport, 0.0f));
  return {first >= 2 ? first - 2 : 0, std::min(n, last + 3)};
}

ListPlan plan_list(const scroll::RowOffsets& rows, bool measured, float offset, float viewport,
                   std::optional<std::uint64_t> pinned) {
  ListPlan out;
  const std::uint64_t n = rows.count();
  const scroll::RowRange window = visible_window(rows, measured, offset, viewport);
  out.plan = scroll::plan_rows(rows, window, pinned);
  // An empty list has no row to anchor to, so the anchor stays unset.
  if (n == 0) return out;
  const std::uint64_t anchor = rows.row_at(std::fmax(offset, 0.0f));
  out.anchor = Anchor{anchor, rows.offset_of(anchor)};
  // The anchor's offset is the sum of what lies above it, so an unmeasured row there would move
  // the view once its real height is known. Unmeasured rows below the anchor do not shift it and
  // need no further pass.
  if (measured) {
    for (const scroll::PlannedRun& run : out.plan.runs) {
      for (std::uint64_t r = run.rows.start; r < run.rows.end; ++r) {
        if (r < anchor && (r >= n || !rows.is_known(r))) out.unmeasured_above = true;
      }
    }
  }
  return out;
}

}  // namespace virtual_list

ui::NodeBuilder OpenVirtualList::row_node(std::uint64_t index) {
  return row_node(index, row_ids.of(index));
}

ui::NodeBuilder OpenVirtualList::row_node(std::uint64_t index, Id id) {
  // `opened` counts the rows opened so far and is also the position in rows_ of the one due next.
  // A skipped, repeated or surplus row stops the program, as its node or spacer would land in the
  // wrong place in the column.
  if (opened >= rows_.size() || rows_[opened] != index) {
    const std::string expected =
        opened < rows_.size() ? fmt::format("Some({})", rows_[opened]) : std::string("None");
    stop_program(fmt::format(
        "open the rows of a virtual list in the order rows gives, once each: expected row {} and "
        "was asked for row {}",
        expected, index));
  }
  ++opened;
  // A spacer belongs to the first row of its run, so rows further into the run add none.
  for (const scroll::PlannedRun& run : plan.runs) {
    if (run.rows.start == index && run.spacer_before) add_spacer(*run.spacer_before);
  }
  ui::NodeBuilder b(column, id);
  // Set in place: a chained call would move the whole builder, for every row in view.
  if (source.fixed_height) b.style_->height = layout::Size::fixed(*source.fixed_height);
  return b;
}

// g++ 12 at -O1 with the sanitizers warns falsely on the kind's variant temporary here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
ui::NodeBuilder OpenVirtualList::item_node(std::uint64_t index) {
  ui::NodeBuilder b = row_node(index);
  if (!source.plain_rows) {
    b.access_->role = access::AccessRole::ListItem;
    // Positions count from 1, so row 0 is item 1. The set size is the whole list's row count, not
    // the number of rows built, so the position still makes sense when most rows are absent.
    b.access_->numbers[kPositionInSet] = static_cast<float>(index + 1);
    b.access_->numbers[kSetSize] = static_cast<float>(source.count);
  }
  b.kind_ = style::WidgetKind::Row;
  // Every fixed row sets the same height: its key is made once.
  if (source.fixed_height) {
    b.style_key_ = row_key.of(*b.style_, std::bit_cast<std::uint32_t>(*source.fixed_height));
  }
  return b;
}

ui::Ui OpenVirtualList::row(std::uint64_t index) {
  return item_node(index).begin().second;
}

Response OpenVirtualList::text_row(std::uint64_t index, std::string_view text) {
  ui::NodeBuilder b = item_node(index);
  b.name_view_ = text;
  return std::move(b).text(text).show();
}
#pragma GCC diagnostic pop

void OpenVirtualList::add_spacer(float height) {
  // The running number gives each spacer its own id under the column.
  const Id id = Id::with(column.scope, "spacer", spacers);
  ui::NodeBuilder b(column, id);
  b.style_->height = layout::Size::fixed(height);
  std::move(b).show();
  ++spacers;
}

Response OpenVirtualList::end() && {
  if (opened != rows_.size()) {
    stop_program(
        fmt::format("open every row rows gives before ending a virtual list: {} of {} "
                    "were opened",
                    opened, rows_.size()));
  }
  // Takes the place of the rows after the last run, so the content keeps its full height.
  if (plan.trailing > 0) add_spacer(plan.trailing);
  // Taken before the area is moved from; the reads below still need a Ui.
  const ui::Ui outer = area.viewport;
  const Response response = std::move(area).end();
  // Read after the area has closed, so that a change of offset made while closing is seen.
  const float now = outer.memory<scroll::ScrollState>(
      scroll_area::state_id(list), [](scroll::ScrollState& s) { return s.offset.y; });
  bool missing = false;
  if (now != offset_at_begin) {
    const scroll::RowRange window = source.with(outer, [&](const scroll::RowOffsets& rows) {
      return virtual_list::visible_window(rows, source.measured(), now, viewport_height);
    });
    // Looks for a row of the new window that is in no run. The runs may have gaps between them,
    // for instance around a pinned row, so comparing the outer ends would not do. If rows 3 to 10
    // were built and the window is now {6, 14}, row 11 is the first one missing.
    for (std::uint64_t r = window.start; r < window.end && !missing; ++r) {
      missing = std::none_of(
          plan.runs.begin(), plan.runs.end(),
          [r](const scroll::PlannedRun& run) { return r >= run.rows.start && r < run.rows.end; });
    }
  }
  if (missing || unmeasured_above) outer.request_discard();
  // The rows go back for the next pass to list into.
  outer.memory<virtual_list::ListState>(virtual_list::list_state_id(list),
                                        [&](virtual_list::ListState& s) {
                                          s.kept_rows = std::move(rows_);
                                          // Clearing empties the vector but keeps its capacity,
                                          // which is what the next pass reuses.
                                          s.kept_rows.clear();
                                        });
  return response;
}

}  // namespace tovu_ui::widget
