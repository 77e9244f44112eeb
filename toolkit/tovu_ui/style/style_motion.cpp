#include "tovu_ui/style/style_motion.h"

namespace tovu_ui::style::style_motion {

namespace {

MotionLooks& looks_for(Memory& memory, Id node) {
  if (MotionLooks* looks = memory.find_in_order<MotionLooks>(node)) return *looks;
  return memory.insert_in_order(node, MotionLooks{});
}

// Rests the node at `style`'s look, as a first look does.
void rest_at(Memory& memory, Id node, const ResolvedStyle& style,
             std::optional<LookSummary> summary) {
  animation::AnimatedValue settled{
      Duration::zero(), Duration::zero(), Duration::zero(), Easing::linear(), 1, 1};
  if (!summary) looks_for(memory, node).to = AnimatedProperties::of(style);
  memory.insert_in_order(node, StyleMotion{std::move(summary), settled});
}

}  // namespace

bool holds_motion(const Memory& memory, Id node) {
  return memory.contains_in_order<StyleMotion>(node) || memory.contains_in_order<MotionLooks>(node);
}

std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion,
                                                MotionRoute route) {
  if (!style.transition || reduced_motion) {
    memory.remove_in_order<StyleMotion>(node);
    memory.remove_in_order<MotionLooks>(node);
    return std::nullopt;
  }
  auto summary_of = [&] {
    return route == MotionRoute::Summary ? LookSummary::of(style) : std::nullopt;
  };
  StyleMotion* motion = memory.find_in_order<StyleMotion>(node);
  if (!motion) {
    rest_at(memory, node, style, summary_of());
    return std::nullopt;
  }
  // A target with a summary is told by it alone; one without is told by the properties kept.
  MotionLooks* looks = nullptr;
  bool same = false;
  if (motion->target) {
    same = motion->target->matches(style);
  } else {
    looks = memory.find_in_order<MotionLooks>(node);
    // Kept with the motion while it has no summary; should it be gone, the look rests anew.
    if (!looks) {
      rest_at(memory, node, style, summary_of());
      return std::nullopt;
    }
    same = looks->to.same_as(style);
  }
  const bool finished = motion->progress.is_finished(now);
  if (same && finished) return std::nullopt;
  // Running, the start is needed: it was written when the transition started.
  if (!looks && !finished) looks = memory.find_in_order<MotionLooks>(node);
  if (!looks && !finished) {
    rest_at(memory, node, style, summary_of());
    return std::nullopt;
  }
  if (same) {
    return AnimatedProperties::blend(looks->from,
                                     motion->target ? motion->target->look() : looks->to,
                                     motion->progress.value_at(now));
  }
  AnimatedProperties old_target = motion->target ? motion->target->look() : std::move(looks->to);
  AnimatedProperties on_screen =
      finished ? std::move(old_target)
               : AnimatedProperties::blend(looks->from, old_target, motion->progress.value_at(now));
  const Transition& tr = *style.transition;
  const std::optional<LookSummary> summary = summary_of();
  motion->target = summary;
  motion->progress = {now, tr.duration, tr.delay, tr.easing, 0, 1};
  const bool moves = !motion->progress.is_finished(now);
  if (!moves && summary) return std::nullopt;
  MotionLooks& kept = looks ? *looks : looks_for(memory, node);
  if (!summary) kept.to = AnimatedProperties::of(style);
  if (!moves) return std::nullopt;
  kept.from = std::move(on_screen);
  return AnimatedProperties::blend(kept.from, summary ? summary->look() : kept.to,
                                   motion->progress.value_at(now));
}

bool animate_style(Memory& memory, Id node, ResolvedStyle& style, Duration now, bool reduced_motion,
                   MotionRoute route) {
  std::optional<AnimatedProperties> look =
      animated_look(memory, node, style, now, reduced_motion, route);
  if (!look) return false;
  std::move(*look).write_to(style);
  return true;
}

}  // namespace tovu_ui::style::style_motion
