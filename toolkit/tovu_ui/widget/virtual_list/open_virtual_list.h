#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_ui/scroll/row_plan.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/virtual_list/list_state.h"
#include "tovu_ui/widget/virtual_list/row_source.h"

namespace tovu_ui::widget {

// A list between begin and end: open every row `rows` gives, in that order, then end.
class OpenVirtualList {
 public:
  const std::vector<std::uint64_t>& rows() const { return rows_; }
  // The row's node, not yet committed, after the spacer planned before it; fixed rows have
  // their height set.
  ui::NodeBuilder row_node(std::uint64_t index);
  // The same with the id the caller gives the row (a table's rows have their own).
  ui::NodeBuilder row_node(std::uint64_t index, Id id);
  // The row's node as a list item, not yet committed.
  ui::NodeBuilder item_node(std::uint64_t index);
  // The row as an open list item; its content Ui.
  ui::Ui row(std::uint64_t index);
  // A row of one line of text, the list item itself: one node where a row and a label take two.
  Response text_row(std::uint64_t index, std::string_view text);
  void add_spacer(float height);
  // Closes the rows and the scroll area; asks for the frame again when the rows built no
  // longer cover the view. The rows are handed back for the next pass: read them before.
  Response end() &&;

  scroll::RowPlan plan;
  std::vector<std::uint64_t> rows_;
  OpenScrollArea area;
  ui::Ui column;
  virtual_list::RowSource source;
  Id list;
  virtual_list::RowIds row_ids;  // under the column
  std::uint64_t opened = 0;
  std::uint64_t spacers = 0;
  float viewport_height = 0;
  float offset_at_begin = 0;
  bool unmeasured_above = false;
  // The key of the fixed rows' style.
  ui::SharedKey row_key;
};

namespace virtual_list {

// The rows a list builds for a view: the visible ones and two more on either side, the pinned
// row wherever it is, the anchor at the view's top, and whether a planned row above the anchor
// still has no height (measured lists then build the frame again).
struct ListPlan {
  scroll::RowPlan plan;
  std::optional<Anchor> anchor;
  bool unmeasured_above = false;
};
scroll::RowRange visible_window(const scroll::RowOffsets& rows, bool measured, float offset,
                                float viewport);
ListPlan plan_list(const scroll::RowOffsets& rows, bool measured, float offset, float viewport,
                   std::optional<std::uint64_t> pinned);

}  // namespace virtual_list

}  // namespace tovu_ui::widget
