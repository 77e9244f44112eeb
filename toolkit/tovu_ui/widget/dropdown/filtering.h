#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu_ui::widget::dropdown {

// The label of option i.
using LabelSource = std::function<std::string(std::size_t)>;

// The options an open list shows: all of them, or the matching indices in ascending order.
// Positions count within what is shown.
struct VisibleOptions {
  std::size_t all = 0;
  std::optional<std::vector<std::uint32_t>> filtered;

  std::size_t size() const { return filtered ? filtered->size() : all; }
  bool empty() const { return size() == 0; }
  std::size_t option_at(std::size_t position) const {
    return filtered ? (*filtered)[position] : position;
  }
  std::optional<std::size_t> position_of(std::size_t option) const;
};

// The text without leading and trailing Unicode White_Space, fully lower-cased.
std::string search_query(std::string_view text);

// Which of the n options a search text leaves: those whose lower-cased label contains the
// query; all of them for an empty query.
VisibleOptions visible_options(std::size_t n, std::string_view search, const LabelSource& label);

}  // namespace tovu_ui::widget::dropdown
