#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/frame/retained_frame.h"
#include "tovu_ui/style/transition.h"

namespace tovu_ui::paint {

using tovu_core::geom::Rect;
using tovu_core::geom::Transform;
using style::Duration;

// How a presence motion looks at one weight (0 at rest, 1 at its full end state).
struct PresenceLook {
  float opacity = 1;
  std::optional<Transform> transform;  // only when it moves or scales
};
PresenceLook presence_at(const style::Presence& motion, float weight, const Rect& rect);

// The drawing of one painted node that has an exit motion, kept in case it vanishes.
struct Captured {
  std::optional<Id> parent;
  tovu_gfx::DisplayList drawing;
  style::Presence exit;
  Id id;
  Transform transform = Transform::IDENTITY;
  Rect rect;
  std::optional<Rect> clip_bounds;
  std::uint8_t layer = 0;
};

struct Closing {
  Captured captured;
  Duration started{};
};

// Nodes that stopped being built, painted out with their exit motion from their last drawing.
class ExitGhosts {
 public:
  void begin_frame(const frame::RetainedFrame& frame, Duration now, bool reduced_motion);
  void paint_layer(tovu_gfx::Canvas& canvas, std::uint8_t layer);
  // This frame's captures become the ones the next frame checks.
  void end_frame();

  bool running() const { return !closing.empty(); }

  std::vector<Captured> previous;
  std::vector<Captured> current;
  std::vector<Closing> closing;
  Duration now{};
  // The painter's open captures, innermost last; empty between frames, kept for its room.
  std::vector<Id> open_captures;
};

}  // namespace tovu_ui::paint
