#pragma once

#include <cstddef>

namespace tovu_ui::widget {

// What the widgets keep in an access record's carried-along numbers.
inline constexpr std::size_t kPositionInSet = 0;  // 1-based
inline constexpr std::size_t kSetSize = 1;
inline constexpr std::size_t kSortDirection = 2;  // 0 ascending, 1 descending; none unsorted

}  // namespace tovu_ui::widget
