#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "tovu_ui/ui/self_move.h"
#include "tovu_ui/widget/virtual_list/open_virtual_list.h"

namespace tovu_ui::widget {

// A vertical list of any length that builds only the rows near its viewport, inside a scroll
// area whose id is the list id.
class VirtualList {
 public:
  VirtualList(ui::Ui ui, Id id, std::uint64_t rows);
  VirtualList(const VirtualList&) = default;
  VirtualList& operator=(const VirtualList&) = default;
  VirtualList(VirtualList&&) noexcept = default;
  VirtualList& operator=(VirtualList&& other) noexcept {
    return ui::move_assign(*this, std::move(other));
  }

  VirtualList&& name(std::string_view text) && {
    area = std::move(area).name(text);
    return std::move(*this);
  }
  VirtualList&& row_height(float h) && {
    source.fixed_height = h;
    return std::move(*this);
  }
  VirtualList&& estimated_row_height(float h) && {
    source.estimated_height = h;
    return std::move(*this);
  }
  VirtualList&& gap(float g) && {
    source.gap = g;
    return std::move(*this);
  }
  VirtualList&& plain_rows() && {
    source.plain_rows = true;
    return std::move(*this);
  }
  VirtualList&& id(Id list) && {
    source.list = list;
    area.id = list;
    return std::move(*this);
  }
  // Queues a request to show the row; any widget that knows the list id may queue the same.
  VirtualList&& scroll_to(std::uint64_t row) &&;

  OpenVirtualList begin() &&;
  // begin, then fn(row Ui, index) for every row to build, then end.
  template <class F>
  Response show(F&& fn) && {
    OpenVirtualList open = std::move(*this).begin();
    // Opening a row leaves the planned rows as they are: no copy of them.
    for (std::uint64_t i : open.rows()) fn(open.row(i), i);
    return std::move(open).end();
  }

  ScrollArea area;
  ui::Ui ui;
  virtual_list::RowSource source;
};

namespace virtual_list {
// Queues a show-row request for the list.
void request_row(const ui::Ui& ui, Id list, std::uint64_t row);
}  // namespace virtual_list

}  // namespace tovu_ui::widget
