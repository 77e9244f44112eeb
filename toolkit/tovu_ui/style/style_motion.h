#pragma once

#include "tovu_ui/animation.h"
#include "tovu_ui/memory.h"
#include "tovu_ui/style/animated_properties.h"

namespace tovu_ui::style::style_motion {

// A node's running look transition, kept in memory under style_motion_key.
struct StyleMotion {
  AnimatedProperties from;            // the look the current transition started at
  AnimatedProperties to;              // the last resolved target
  animation::AnimatedValue progress;  // 0 to 1 over the style's transition
};

Id style_motion_key(Id node);

// Blends the node's resolved look from where it was towards its new target and writes the
// blend into `style` while the transition runs. True while it runs: the caller then asks for
// more frames. A node's first look, styles without a transition and reduced motion never move.
bool animate_style(Memory& memory, Id node, ResolvedStyle& style, Duration now,
                   bool reduced_motion);

}  // namespace tovu_ui::style::style_motion
