#pragma once

#include <cstdint>
#include <optional>

#include "tovu_ui/memory.h"
#include "tovu_ui/style/animated_properties.h"
#include "tovu_ui/style/animation.h"

namespace tovu_ui::style::style_motion {

// A node's look transition, kept in memory in order under the node's id: all an idle node reads
// when its target has a summary.
struct StyleMotion {
  std::optional<LookSummary> target;  // the last resolved target, when it has a summary
  animation::AnimatedValue progress;  // 0 to 1 over the style's transition
};

// The looks a node's transition moves between, kept in order under the same id apart from its
// StyleMotion. `to` is the target when it has no summary. Whenever a transition starts, its
// start is written: as `from_summary` when it has a summary, otherwise as `from` (and
// `from_summary` is emptied), so `from` is read only while `from_summary` is empty; when the
// start and the StyleMotion's target both have summaries, `labs` is written with them and is
// read only while both are those. Each is read on every frame that needs it, so it lives as long
// as the StyleMotion does while it is needed.
struct MotionLooks {
  AnimatedProperties to;
  AnimatedProperties from;
  std::optional<LookSummary> from_summary;
  LookSummary::Labs labs{};
};

// How a node tells whether its target is unchanged and blends a running transition: by the
// summaries of its looks where they have them (the usual route), or always by the whole
// properties (the plain route).
enum class MotionRoute : std::uint8_t { Summary, Plain };

// Whether memory keeps a look transition for the node.
bool holds_motion(const Memory& memory, Id node);

// Blends the node's resolved look from where it was towards its new target: the blend to show
// while the transition runs, none once it rests (the caller asks for more frames while there is
// one). A node's first look, styles without a transition and reduced motion never move.
std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion,
                                                MotionRoute route = MotionRoute::Summary);
// The same, writing the blend into `style`. True while the transition runs.
bool animate_style(Memory& memory, Id node, ResolvedStyle& style, Duration now, bool reduced_motion,
                   MotionRoute route = MotionRoute::Summary);

}  // namespace tovu_ui::style::style_motion
