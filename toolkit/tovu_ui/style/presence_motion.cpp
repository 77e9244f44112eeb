/*
 * Works out how far a node's entrance has run, from a record kept per node in the context's
 * memory: the last frame it was seen in and the time it appeared.
 */
#include "tovu_ui/style/presence_motion.h"

#include "tovu_ui/style/animation.h"

namespace tovu_ui::style::presence_motion {

Id appeared_at_key(Id node) {
  return Id::with(node, "appeared at");
}

void start_enter(MotionContext& ctx, Id node, const ResolvedStyle& style,
                 std::optional<EnterMotion>& slot) {
  if (!style.enter || ctx.reduced_motion) {
    // Nothing of this kind to drop: the key need not be made.
    if (ctx.memory.holds_any<AppearedAt>()) ctx.memory.remove<AppearedAt>(appeared_at_key(node));
    slot.reset();
    return;
  }
  Id key = appeared_at_key(node);
  AppearedAt& seen = ctx.memory.get_or_default<AppearedAt>(key);
  Duration elapsed{};
  // Last seen in frame 7, a node carries on in frame 8 but starts over in frame 9, as 7 + 1 < 9.
  if (seen.frame == 0 || seen.frame + 1 < ctx.frame_number) {
    seen.frame = ctx.frame_number;
    seen.time = ctx.now;
  } else {
    seen.frame = ctx.frame_number;
    elapsed = ctx.now > seen.time ? ctx.now - seen.time : Duration::zero();
  }
  const Presence& enter = *style.enter;
  if (elapsed >= enter.delay + enter.duration) {
    slot.reset();
    return;
  }
  // The check above has returned for finished entrances, so the division is reached only with a
  // duration above zero.
  float p = elapsed < enter.delay
                ? 0.0f
                : enter.easing.apply(animation::seconds_f32(elapsed - enter.delay) /
                                     animation::seconds_f32(enter.duration));
  slot = EnterMotion{enter, 1 - p};
  ctx.animating.push_back(node);
}

}  // namespace tovu_ui::style::presence_motion
