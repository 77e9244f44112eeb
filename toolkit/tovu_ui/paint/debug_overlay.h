#pragma once

#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/frame/retained_frame.h"

namespace tovu_ui::paint {

// Outlines drawn over a finished frame: every node's bounds with its padding tinted, and the
// nodes that take input. Both off until a developer turns them on.
struct DebugOverlay {
  bool show_boxes = false;
  bool show_senses = false;

  bool active() const { return show_boxes || show_senses; }
  void paint(tovu_gfx::Canvas& canvas, const frame::RetainedFrame& frame) const;
};

}  // namespace tovu_ui::paint
