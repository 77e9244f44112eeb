#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tovu_core/id.h"

namespace tovu_ui::widget::dropdown {

using tovu_core::Id;
using Duration = std::chrono::nanoseconds;

// The ids a dropdown derives from its own.
struct ChoiceIds {
  Id field;        // the closed field; base of the option ids
  Id choices;      // the popup of the open list
  Id option_list;  // the virtual list of option rows
  Id search;       // the search field
  Id state;        // the ChoiceMemory; base of the decision keys

  static ChoiceIds from(Id dropdown);
  Id option(std::size_t index) const;
};

// What a dropdown remembers between frames.
struct ChoiceMemory {
  std::optional<std::uint64_t> opened_frame;
  std::string search;
  std::string type_ahead;
  std::optional<float> last_list_height;
  std::optional<Duration> last_type_ahead_key;
  std::size_t highlight = 0;
  float wheel_remainder = 0;
  bool open = false;
  bool list_shown = false;  // the open list was built at least once since it opened
};

}  // namespace tovu_ui::widget::dropdown
