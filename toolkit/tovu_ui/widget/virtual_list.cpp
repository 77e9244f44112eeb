/*
 * Opens a list by planning only the rows its scroll offset calls for. VirtualList::begin settles
 * measured row heights, opens the scroll area, carries out a waiting show-row request, and plans
 * the rows from the offset that results. The plan's runs are stored in the list's state, where the
 * next build uses them to find the focused row and pin it. Show-row requests travel through a
 * queue in the context and wait in the list's state until the list has a view and rows.
 */
#include "tovu_ui/widget/virtual_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "tovu_ui/scroll/scroll_physics.h"
#include "tovu_ui/widget/state_view.h"
#include "tovu_ui/widget/virtual_list/focused_row.h"
#include "tovu_ui/widget/virtual_list/measuring.h"

namespace tovu_ui::ui {

widget::VirtualList Ui::virtual_list(std::uint64_t rows, std::source_location loc) const {
  return widget::VirtualList(*this, counted_id(loc), rows);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {

using virtual_list::list_state_id;
using virtual_list::ListState;

// The last show-row request for the list wins; the queue keeps it for other readers.
std::optional<std::uint64_t> requested_row(const ui::Ui& ui, Id list) {
  return read_state(ui.context, "a virtual list", [&](StateView s) -> std::optional<std::uint64_t> {
    const std::span<const ScrollRequest> queue = s.scroll_requests();
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
      if (it->kind == ScrollRequest::Kind::Row && it->id == list) return it->row;
    }
    return std::nullopt;
  });
}

// Brings the row into view with a margin; a row taller than the view shows its top.
// A list that has only now got a view jumps: there is nothing on screen to move from.
void reveal_row(const ui::Ui& ui, const virtual_list::RowSource& source, std::uint64_t pending,
                float viewport, bool jump) {
  // Needs at least one row, which begin checks: with none, count - 1 would wrap around. A request
  // for row 500 of 100 shows row 99.
  const std::uint64_t r = std::min(source.count - 1, pending);
  struct Row {
    float top;
    float height;
  };
  const Row row = source.with(ui, [&](const scroll::RowOffsets& rows) {
    return Row{rows.offset_of(r), rows.height_of(r)};
  });
  // The margin is 8, or half the view when that is less: a view of 10 gets 5.
  const float m = std::fmax(std::fmin(viewport * 0.5f, 8.0f), 0.0f);
  Duration now{};
  bool reduced = false;
  read_state(ui.context, "a virtual list", [&](StateView s) {
    now = s.now();
    reduced = s.reduced_motion();
  });
  const bool moving = ui.memory<scroll::ScrollState>(
      scroll_area::state_id(source.list), [&](scroll::ScrollState& s) {
        // Judged by where the scroll is heading, not where it is, so a request during a glide does
        // not start from a passing offset.
        const float d = scroll_bar::heading(s).y;
        float y = d;
        if (row.top < d + m) {
          y = row.top - m;
        } else if (row.top + row.height > d + viewport - m) {
          // The smaller step wins. With a view of 100 at 0 and a margin of 8, a row at 200 of
          // height 20 moves by min(128, 192) = 128, its bottom at 92; one of height 120 moves by
          // min(228, 192) = 192, its top at 8.
          y = d + std::fmin(row.top + row.height - (d + viewport - m), row.top - (d + m));
        }
        scroll_bar::aim_at(s, {scroll_bar::heading(s).x, y});
        scroll::step(s, now, false, reduced || jump);
        return scroll_bar::still_moving(s);
      });
  if (moving) ui.request_redraw();
}

}  // namespace

// area is declared before ui, so it is built from ui_in before the move takes it; swapping the two
// members would break this.
VirtualList::VirtualList(ui::Ui ui_in, Id id, std::uint64_t rows)
    : area(ui_in, id), ui(std::move(ui_in)) {
  area.role = access::AccessRole::List;
  source.list = id;
  source.count = rows;
}

void virtual_list::request_row(const ui::Ui& ui, Id list, std::uint64_t row) {
  // The request carries 32 bits: a larger row is capped instead of wrapping to a small one, and
  // reveal_row later cuts it to the last row.
  const auto at = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(row, std::numeric_limits<std::uint32_t>::max()));
  edit_state(ui.context, "a virtual list", [&](StateEdit s) {
    s.request_scroll({list, ScrollRequest::Kind::Row, 0, at});
  });
}

VirtualList&& VirtualList::scroll_to(std::uint64_t row) && {
  // Uses the list id as it stands, so id() has to be called earlier in the chain.
  virtual_list::request_row(ui, source.list, row);
  return std::move(*this);
}

OpenVirtualList VirtualList::begin() && {
  const Id list = source.list;
  // Hashed once: the list's state is read and written several times below.
  const Id list_state = list_state_id(list);
  const std::uint64_t n = source.count;
  if (ui.once_per_frame(Id::with(list, "virtual frame"))) virtual_list::begin_frame(ui, list);
  if (source.measured()) {
    // Heights come first, so that the anchor is held against the ones just learnt.
    virtual_list::learn_row_heights(ui, list, source);
    virtual_list::keep_anchor_still(ui, list, source);
  }
  const std::optional<frame::PreviousLayout> laid = ui.previous_layout(list);
  // Not laid out, or laid out with no height yet (a popup's first placement): a show-row
  // request waits for a real view.
  const bool has_view = laid && laid->rect.height() > 0;
  if (std::optional<std::uint64_t> row = requested_row(ui, list)) {
    ui.memory<ListState>(list_state, [&](ListState& s) {
      s.pending_row = row;
      if (!has_view) s.reveal_jumps = true;
    });
  }

  OpenScrollArea open = std::move(area).begin();

  const float viewport = laid ? laid->rect.height() : ui.available_rect().height();
  struct Waiting {
    std::optional<std::uint64_t> pending_row;
    bool reveal_jumps = false;
  };
  const Waiting waiting = ui.memory<ListState>(list_state, [](ListState& s) {
    return Waiting{s.pending_row, s.reveal_jumps};
  });
  // With no rows or no view the request stays pending and is tried again in a later build.
  if (waiting.pending_row && n > 0 && has_view) {
    reveal_row(ui, source, *waiting.pending_row, viewport, waiting.reveal_jumps);
    ui.memory<ListState>(list_state, [](ListState& s) {
      s.pending_row.reset();
      s.reveal_jumps = false;
    });
    // The view was built at the old offset.
    if (waiting.reveal_jumps) ui.request_discard();
  }
  // Read after the reveal, so the plan follows a jump made in this pass.
  const float offset = ui.memory<scroll::ScrollState>(
      scroll_area::state_id(list), [](scroll::ScrollState& s) { return s.offset.y; });

  const Id rows = virtual_list::rows_id(list);
  // Last frame's runs, copied inline: a plan never has more than three.
  std::array<scroll::RowRange, 3> built{};
  const std::size_t built_count = ui.memory<ListState>(list_state, [&](ListState& s) {
    const std::size_t n = std::min(s.built_ranges.size(), built.size());
    std::copy_n(s.built_ranges.begin(), n, built.begin());
    return n;
  });
  const std::optional<std::uint64_t> pinned = virtual_list::focused_row(
      ui, rows, std::span<const scroll::RowRange>(built.data(), built_count));
  virtual_list::ListPlan planned = source.with(ui, [&](const scroll::RowOffsets& offsets) {
    return virtual_list::plan_list(offsets, source.measured(), offset, viewport, pinned);
  });
  std::vector<std::uint64_t> rows_built;
  // Replaces the runs that the next build reads, so it has to come after the focus lookup above.
  // The kept vector is taken over to reuse its storage.
  ui.memory<ListState>(list_state, [&](ListState& s) {
    s.built_ranges.clear();
    for (const scroll::PlannedRun& run : planned.plan.runs) s.built_ranges.push_back(run.rows);
    s.anchor = planned.anchor;
    rows_built = std::move(s.kept_rows);
  });
  planned.plan.built_rows_into(rows_built);

  const float gap = source.gap;
  // Takes the id that focused_row looks for as the parent of a row.
  ui::NodeBuilder column_node(open.content, rows);
  column_node.kind_ = style::WidgetKind::Column;
  column_node.style_->gap = gap;
  auto [column_response, column] = std::move(column_node).begin();
  (void)column_response;

  // The column is the rows node: its id is rows_id(list).
  OpenVirtualList out{planned.plan,
                      std::move(rows_built),
                      std::move(open),
                      column,
                      source,
                      list,
                      virtual_list::RowIds(column.parent_id),
                      0,
                      0,
                      viewport,
                      offset,
                      planned.unmeasured_above,
                      {}};
  return out;
}

}  // namespace tovu_ui::widget
