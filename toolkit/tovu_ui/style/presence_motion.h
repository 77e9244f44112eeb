#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_ui/memory.h"
#include "tovu_ui/style/resolved_style.h"

namespace tovu_ui::style::presence_motion {

// When a node was last committed (frame 0: never) and when it appeared.
struct AppearedAt {
  std::uint64_t frame = 0;
  Duration time{};
};

// A node's entrance in progress: the look it enters from, at `weight` (1 at the start, 0 done).
struct EnterMotion {
  Presence presence;
  float weight = 0;
};

// The parts of the context state entrances use.
struct MotionContext {
  Memory& memory;
  std::uint64_t frame_number;
  Duration now;
  bool reduced_motion;
  std::vector<Id>& animating;
};

Id appeared_at_key(Id node);

// Sets the node's enter-motion slot from how far its entrance has run; a node that missed a
// frame enters again. Running entrances add the node to the animating ids.
void start_enter(MotionContext& ctx, Id node, const ResolvedStyle& style,
                 std::optional<EnterMotion>& slot);

}  // namespace tovu_ui::style::presence_motion
