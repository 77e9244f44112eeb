#pragma once

#include <optional>

#include "tovu_ui/memory.h"
#include "tovu_ui/style/animated_properties.h"
#include "tovu_ui/style/animation.h"

namespace tovu_ui::style::style_motion {

// A node's look transition, kept in memory in order under the node's id. An idle node reads
// only `to` and `progress`, so they come first.
struct StyleMotion {
  AnimatedProperties to;              // the last resolved target
  animation::AnimatedValue progress;  // 0 to 1 over the style's transition
  AnimatedProperties from;            // the look the current transition started at
};

// Whether memory keeps a look transition for the node.
bool holds_motion(const Memory& memory, Id node);

// Blends the node's resolved look from where it was towards its new target: the blend to show
// while the transition runs, none once it rests (the caller asks for more frames while there is
// one). A node's first look, styles without a transition and reduced motion never move.
std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion);
// The same, writing the blend into `style`. True while the transition runs.
bool animate_style(Memory& memory, Id node, ResolvedStyle& style, Duration now,
                   bool reduced_motion);

}  // namespace tovu_ui::style::style_motion
