/*
 * Collects column tracks, row tracks and two gaps through chained calls on an expiring builder.
 * The setters only store; begin() moves the track lists into the grid's tracks and opens the node,
 * so they must come before it.
 */
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "tovu_ui/widget/container.h"

namespace tovu_ui::widget {

// A container laid out on column and row tracks.
class Grid : public ContainerBuilder<Grid> {
 public:
  Grid(ui::Ui ui, Id id) : ContainerBuilder(std::move(ui), id, style::Direction::Grid) {}

  Grid&& columns(std::vector<layout::Size> sizes) && {
    column_sizes = std::move(sizes);
    return std::move(*this);
  }
  Grid&& rows(std::vector<layout::Size> sizes) && {
    row_sizes = std::move(sizes);
    return std::move(*this);
  }
  Grid&& column_gap(float px) && {
    column_gap_ = px;
    return std::move(*this);
  }
  Grid&& row_gap(float px) && {
    row_gap_ = px;
    return std::move(*this);
  }

  OpenedContainer begin() &&;

  std::vector<layout::Size> column_sizes;
  std::vector<layout::Size> row_sizes;
  // An unset gap leaves the style's own value in place; a set one, 0 included, overwrites it in
  // begin().
  std::optional<float> column_gap_;
  std::optional<float> row_gap_;
};

extern template class ContainerBuilder<Grid>;

}  // namespace tovu_ui::widget
