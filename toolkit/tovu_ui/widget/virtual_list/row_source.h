#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "tovu_ui/scroll/row_heights.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/virtual_list/list_state.h"

namespace tovu_ui::widget::virtual_list {

// How a list's rows are sized: one fixed height, or measured as they are laid out.
struct RowSource {
  std::optional<float> fixed_height;  // none: measured
  std::optional<float> estimated_height;
  Id list;
  std::uint64_t count = 0;
  float gap = 0;
  bool plain_rows = false;

  bool measured() const { return !fixed_height; }

  // Runs fn on the list's remembered heights, first brought in line with this source (count,
  // gap, estimate). The context is held while fn runs.
  template <class F>
  decltype(auto) with_heights(const ui::Ui& ui, F&& fn) const {
    return ui.memory<scroll::RowHeights>(heights_id(list),
                                         [&](scroll::RowHeights& h) -> decltype(auto) {
                                           h.set_count(count);
                                           h.row_gap = gap;
                                           if (estimated_height)
                                             h.default_height = *estimated_height;
                                           return std::forward<F>(fn)(h);
                                         });
  }
  // Runs fn on the row offsets: fixed rows, or the measured heights.
  template <class F>
  decltype(auto) with(const ui::Ui& ui, F&& fn) const {
    if (fixed_height) {
      const scroll::FixedRows rows(count, *fixed_height, gap);
      return std::forward<F>(fn)(static_cast<const scroll::RowOffsets&>(rows));
    }
    return with_heights(ui, [&](scroll::RowHeights& h) -> decltype(auto) {
      return std::forward<F>(fn)(static_cast<const scroll::RowOffsets&>(h));
    });
  }
};

}  // namespace tovu_ui::widget::virtual_list
