#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tovu_ui/scroll/row_plan.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget::virtual_list {

// The row, among the ranges, whose node holds keyboard focus (the focused node or one of its
// ancestors is the row node directly under the rows column).
std::optional<std::uint64_t> focused_row(const ui::Ui& ui, Id rows,
                                         std::span<const scroll::RowRange> ranges);

}  // namespace tovu_ui::widget::virtual_list
