#pragma once

#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_platform/frame.h"
#include "tovu_ui/frame_output.h"

namespace tovu {

// Renders each frame's display list by its damage into the shell's buffer.
class FrameRenderer {
 public:
  void render(const tovu_ui::FrameOutput& output, tovu_platform::Frame& frame);

 private:
  tovu_gfx::renderer::CpuRenderer renderer_;
  tovu_gfx::damage::DamageTracker tracker_;
};

}  // namespace tovu
