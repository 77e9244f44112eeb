#include "tovu_ui/style/style_motion.h"

#include <array>
#include <cstddef>

namespace tovu_ui::style::style_motion {

Id style_motion_key(Id node) {
  return Id::with(node, "style motion");
}

namespace {

// Every node of every frame asks for its key, and hashing the key byte by byte costs more than
// looking the last answers up by node.
Id remembered_key(Id node) {
  struct Remembered {
    Id node;
    Id key;
    bool used = false;
  };
  constexpr std::size_t kSlots = 2048;
  thread_local std::array<Remembered, kSlots> remembered{};
  Remembered& slot = remembered[static_cast<std::size_t>(node.value >> 53) % kSlots];
  if (slot.used && slot.node == node) return slot.key;
  slot = {node, style_motion_key(node), true};
  return slot.key;
}

}  // namespace

std::optional<AnimatedProperties> animated_look(Memory& memory, Id node, const ResolvedStyle& style,
                                                Duration now, bool reduced_motion) {
  if (!style.transition || reduced_motion) {
    // Nothing of this kind to drop: the key need not be made.
    if (!memory.holds_any<StyleMotion>()) return std::nullopt;
    memory.remove<StyleMotion>(remembered_key(node));
    return std::nullopt;
  }
  Id key = remembered_key(node);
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
