#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget::split {

// Kept in memory under the split id mixed with "split state".
struct SplitMemory {
  bool moved = false;
  std::uint64_t moved_frame = 0;  // the last frame the divider moved in
  std::optional<float> position;  // without a binding
  std::optional<float> reset;     // the first position the handle saw
  bool dragging = false;
  float press_position = 0;  // pixels
  float movement = 0;        // along the split axis since the press
};

// What the handle logic knows of the split this frame.
struct SplitLayout {
  bool extent_known = false;
  float extent = 0;  // the split's length along its axis less the handle
  float min_first = 24;
  float min_second = 24;
  std::optional<float> initial;
  Id split;
  float step = 8;  // a key press in pixels
  bool stacked = false;
  bool fractional = true;
};

// The handle's numeric value, in the position's own unit.
struct HandleValue {
  float value = 0;
  float min = 0;
  float max = 0;
  float step = 0;
};

struct Moved {
  bool moved = false;
  float position = 0;
};

Id handle_id(Id split);
Id memory_id(Id split);

// A position clamped for use: between the panes' minimums when the extent is known.
float clamp_position(float p, const SplitLayout& layout);

// The handle's input this frame: double click, drag, keys and the accessibility actions.
Moved moved_value(float position, const ui::Ui& ui, Id memory, const SplitLayout& layout);

// The drag's position in pixels this frame, if a drag moved it.
std::optional<float> dragged_pixels(SplitMemory& memory, const Response& handle, float x,
                                    bool stacked);

// The 6 px handle between the panes.
void show_splitter(const ui::Ui& split_ui, Id split, bool stacked, const HandleValue& value,
                   std::string_view name);

}  // namespace tovu_ui::widget::split
