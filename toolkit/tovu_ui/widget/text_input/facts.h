#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_ui/access/access_node.h"
#include "tovu_ui/context.h"
#include "tovu_ui/interaction/edit_events.h"
#include "tovu_ui/response.h"

namespace tovu_ui::widget::text_input {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

// A press held on the field or on one of its handles; the position is in the field's layout
// space.
struct HeldPress {
  Duration time{};
  Vec2 position;
  std::uint32_t click_count = 1;
};

struct HandlePress {
  Id handle;
  bool start = false;  // the handle at the selection's smaller end
  HeldPress press;
};

// Everything the frame's input says about one field, read in one go before editing starts.
struct Facts {
  std::vector<access::Action> actions;
  std::vector<interaction::EditEvent> events;  // empty unless the field is the edit target
  std::vector<tovu_core::input::Key> taken_keys;
  Response response;
  Duration frame_time{};
  std::optional<HeldPress> field_press;
  std::optional<HandlePress> handle_press;
  std::optional<Vec2> pointer;
  Rect viewport;
  bool dragging = false;
  bool touch = false;
  bool shift = false;
  bool reduced_motion = false;

  static Facts gather(const Context& context, Id field, Id start_handle, Id end_handle);
};

}  // namespace tovu_ui::widget::text_input
