#include "tovu_ui/style/style_motion.h"

#include <type_traits>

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

// The look between the kept start and the target at eased progress t, handed to `show` as a
// summary when both ends have one, otherwise as whole properties.
template <class Show>
void show_between(const MotionLooks& looks, const StyleMotion& motion, float t, Show& show) {
  if (looks.from_summary && motion.target) {
    show(LookSummary::blend(*looks.from_summary, *motion.target, t, looks.labs));
    return;
  }
  show(AnimatedProperties::blend(looks.from_summary ? looks.from_summary->look() : looks.from,
                                 motion.target ? motion.target->look() : looks.to, t));
}

// The rest of step for a style with a transition, once the node's motion is found (null when it
// has none) and is not resting at the style's look. Kept out of line so that step, which every
// idle node runs, stays short.
template <class Sink>
[[gnu::noinline]] bool move(Memory& memory, Id node, Duration now, MotionRoute route,
                            StyleMotion* motion, Sink sink) {
  const ResolvedStyle& style = sink.style();
  auto summary_of = [&] {
    return route == MotionRoute::Summary ? LookSummary::of(style) : std::nullopt;
  };
  if (!motion) {
    rest_at(memory, node, style, summary_of());
    return false;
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
      return false;
    }
    same = looks->to.same_as(style);
  }
  const bool finished = motion->progress.is_finished(now);
  if (same && finished) return false;
  // Running, the start is needed: it was written when the transition started.
  if (!looks && !finished) looks = memory.find_in_order<MotionLooks>(node);
  if (!looks && !finished) {
    rest_at(memory, node, style, summary_of());
    return false;
  }
  if (same) {
    show_between(*looks, *motion, motion->progress.value_at(now), sink);
    return true;
  }
  // A new target: the transition starts again from the look on screen.
  std::optional<LookSummary> on_screen_summary;
  AnimatedProperties on_screen;
  auto keep_on_screen = [&](auto&& look) {
    if constexpr (std::is_same_v<std::decay_t<decltype(look)>, LookSummary>) {
      on_screen_summary = look;
    } else {
      on_screen = std::move(look);
    }
  };
  if (!finished) {
    show_between(*looks, *motion, motion->progress.value_at(now), keep_on_screen);
  } else if (motion->target) {
    on_screen_summary = *motion->target;
  } else {
    on_screen = std::move(looks->to);
  }
  const Transition& tr = *style.transition;
  const std::optional<LookSummary> summary = summary_of();
  motion->target = summary;
  motion->progress = {now, tr.duration, tr.delay, tr.easing, 0, 1};
  const bool moves = !motion->progress.is_finished(now);
  if (!moves && summary) return false;
  MotionLooks& kept = looks ? *looks : looks_for(memory, node);
  if (!summary) kept.to = AnimatedProperties::of(style);
  if (!moves) return false;
  if (on_screen_summary) {
    kept.from_summary = on_screen_summary;
    if (summary) kept.labs = LookSummary::Labs::of(*on_screen_summary, *summary);
  } else {
    kept.from_summary.reset();
    kept.from = std::move(on_screen);
  }
  show_between(kept, *motion, motion->progress.value_at(now), sink);
  return true;
}

// Forgets the node's motion: its style has no transition or motion is reduced. Out of line, as
// move is, to keep step's own path short.
[[gnu::noinline]] bool forget(Memory& memory, Id node) {
  memory.remove_in_order<StyleMotion>(node);
  memory.remove_in_order<MotionLooks>(node);
  return false;
}

// Where a step's look goes: written into the style it read, or handed back as properties. Each
// is small and passed by value, so that step can hand over to move as its last act.
struct IntoStyle {
  ResolvedStyle* target;

  const ResolvedStyle& style() const { return *target; }
  void operator()(auto&& look) const { std::move(look).write_to(*target); }
};
struct HandBack {
  const ResolvedStyle* target;
  std::optional<AnimatedProperties>* out;

  const ResolvedStyle& style() const { return *target; }
  void operator()(auto&& look) const {
    if constexpr (std::is_same_v<std::decay_t<decltype(look)>, LookSummary>) {
      *out = look.look();
    } else {
      *out = std::move(look);
    }
  }
};

// One node's step: false when it shows its target as resolved; otherwise the look to show went
// to `sink`.
template <class Sink>
bool step(Memory& memory, Id node, Duration now, bool reduced_motion, MotionRoute route,
          Sink sink) {
  const ResolvedStyle& style = sink.style();
  if (!style.transition || reduced_motion) return forget(memory, node);
  StyleMotion* motion = memory.find_in_order<StyleMotion>(node);
  // Most nodes: resting at a target with a summary, which the style still shows.
  if (motion && motion->target && motion->progress.is_finished(now) &&
      motion->target->matches(style))
    return false;
  return move(memory, node, now, route, motion, sink);
}

}  // namespace

bool holds_motion(const Memory& memory, Id node) {
  return memory.contains_in_order<StyleMotion>(node) || memory.contains_in_order<MotionLooks>(node);
}

std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion,
                                                MotionRoute route) {
  std::optional<AnimatedProperties> out;
  step(memory, node, now, reduced_motion, route, HandBack{&style, &out});
  return out;
}

bool animate_style(Memory& memory, Id node, ResolvedStyle& style, Duration now, bool reduced_motion,
                   MotionRoute route) {
  // `style` is read while the step runs and written only by the sink, once, at its end.
  return step(memory, node, now, reduced_motion, route, IntoStyle{&style});
}

}  // namespace tovu_ui::style::style_motion
