#include "tovu_ui/style/style_motion.h"

#include "tovu_ui/id_scope.h"

namespace tovu_ui::style::style_motion {

Id style_motion_key(Id node) {
  return Id::with(node, "style motion");
}

namespace {

// Every node of every frame asks for its key, in the same order frame after frame, and hashing
// the key byte by byte costs more than looking the last answers up.
Id remembered_key(Memory& memory, Id node) {
  return memory.motion_keys().get(node, node.value * 0x9e3779b97f4a7c15ULL, style_motion_key);
}

}  // namespace

std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion) {
  if (!style.transition || reduced_motion) {
    // Nothing of this kind to drop: the key need not be made.
    if (!memory.holds_any<StyleMotion>()) return std::nullopt;
    memory.remove<StyleMotion>(remembered_key(memory, node));
    return std::nullopt;
  }
  Id key = remembered_key(memory, node);
  StyleMotion* motion = memory.find<StyleMotion>(key);
  if (!motion) {
    AnimatedProperties look = AnimatedProperties::of(style);
    animation::AnimatedValue settled{
        Duration::zero(), Duration::zero(), Duration::zero(), Easing::linear(), 1, 1};
    memory.insert(key, StyleMotion{look, look, settled});
    return std::nullopt;
  }
  // An unchanged target is compared in place, so an idle node copies nothing.
  if (!motion->to.same_as(style)) {
    AnimatedProperties on_screen =
        motion->progress.is_finished(now)
            ? std::move(motion->to)
            : AnimatedProperties::blend(motion->from, motion->to, motion->progress.value_at(now));
    motion->from = std::move(on_screen);
    motion->to = AnimatedProperties::of(style);
    const Transition& tr = *style.transition;
    motion->progress = {now, tr.duration, tr.delay, tr.easing, 0, 1};
    if (motion->progress.is_finished(now)) return std::nullopt;
  } else if (motion->progress.is_finished(now)) {
    return std::nullopt;
  }
  return AnimatedProperties::blend(motion->from, motion->to, motion->progress.value_at(now));
}

bool animate_style(Memory& memory, Id node, ResolvedStyle& style, Duration now,
                   bool reduced_motion) {
  std::optional<AnimatedProperties> look = animated_look(memory, node, style, now, reduced_motion);
  if (!look) return false;
  std::move(*look).write_to(style);
  return true;
}

}  // namespace tovu_ui::style::style_motion
