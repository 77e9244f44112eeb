#include "tovu_ui/style/style_motion.h"

namespace tovu_ui::style::style_motion {

bool holds_motion(const Memory& memory, Id node) {
  return memory.contains_in_order<StyleMotion>(node);
}

std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion) {
  if (!style.transition || reduced_motion) {
    memory.remove_in_order<StyleMotion>(node);
    return std::nullopt;
  }
  StyleMotion* motion = memory.find_in_order<StyleMotion>(node);
  if (!motion) {
    AnimatedProperties look = AnimatedProperties::of(style);
    animation::AnimatedValue settled{
        Duration::zero(), Duration::zero(), Duration::zero(), Easing::linear(), 1, 1};
    memory.insert_in_order(node, StyleMotion{look, settled, look});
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
