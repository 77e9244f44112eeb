/*
 * Replays the last drawing of nodes that have vanished while their exit motion runs. begin_frame
 * compares the previous frame's captures with the new tree and turns missing nodes into closing
 * ghosts. The painter then fills `current` as it draws, and paint_layer adds the ghosts belonging
 * to each layer. end_frame must come last, since the painter may still take unchanged drawings
 * back out of `previous`.
 */
#include "tovu_ui/paint/exit_ghosts.h"

#include <algorithm>
#include <limits>

namespace tovu_ui::paint {
namespace {

// Durations come from style data, so sums saturate instead of leaving the time type's range.
Duration saturating_add(Duration a, Duration b) {
  using Rep = Duration::rep;
  Rep out = 0;
  if (__builtin_add_overflow(a.count(), b.count(), &out)) {
    // Addition overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    out = b.count() > 0 ? std::numeric_limits<Rep>::max() : std::numeric_limits<Rep>::min();
  }
  return Duration{out};
}

Duration elapsed(Duration now, Duration started) {
  if (now <= started) return Duration{0};
  using Rep = Duration::rep;
  Rep out = 0;
  if (__builtin_sub_overflow(now.count(), started.count(), &out)) {
    out = std::numeric_limits<Rep>::max();
  }
  return Duration{out};
}

float progress(const style::Presence& exit, Duration e) {
  if (e < exit.delay) return 0;
  Duration d = elapsed(e, exit.delay);
  // Also catches a zero duration, which would otherwise be divided by below. With delay 100 and
  // duration 200, an elapsed 50 gives 0, 200 gives a ratio of 0.5, and 300 gives 1.
  if (d >= exit.duration) return 1;
  float ratio = static_cast<float>(static_cast<double>(d.count()) /
                                   static_cast<double>(exit.duration.count()));
  if (ratio <= 0) return 0;
  return exit.easing.apply(ratio);
}

bool present(const frame::RetainedFrame& frame, Id id) { return frame.id_map.contains(id); }

}  // namespace

// Only opacity is clamped: a weight above 1 carries scale and offset beyond their end state.
PresenceLook presence_at(const style::Presence& motion, float w, const Rect& rect) {
  PresenceLook look;
  look.opacity = std::clamp(1 + w * (motion.opacity - 1), 0.0f, 1.0f);
  float s = 1 + w * (motion.scale - 1);
  float tx = w * (motion.offset_x + motion.relative_offset_x * rect.width());
  float ty = w * (motion.offset_y + motion.relative_offset_y * rect.height());
  if (tx != 0 || ty != 0 || s != 1) {
    float cx = (rect.min.x + rect.max.x) * 0.5f;
    float cy = (rect.min.y + rect.max.y) * 0.5f;
    // The translation keeps the centre fixed while scaling: for x from 100 to 200 at scale 0.5 it
    // is 75, giving 125 to 175.
    look.transform = Transform{s, 0, 0, s, tx + cx * (1 - s), ty + cy * (1 - s)};
  }
  return look;
}

void ExitGhosts::begin_frame(const frame::RetainedFrame& frame, Duration time,
                             bool reduced_motion) {
  now = time;
  // A node that is built again loses its ghost at once, so the two are not drawn together.
  std::erase_if(closing, [&](const Closing& c) { return present(frame, c.captured.id); });
  // The captures of nodes still built stay until this frame's replace them: a node drawn the
  // same again takes its capture back. The others leave now, as ghosts or for good.
  std::erase_if(previous, [&](Captured& c) {
    if (present(frame, c.id)) return false;
    if (reduced_motion) return true;
    // A vanished parent's drawing already holds this one.
    if (c.parent && !present(frame, *c.parent)) return true;
    bool already = std::any_of(closing.begin(), closing.end(),
                               [&](const Closing& g) { return g.captured.id == c.id; });
    // The capture is moved out just before its emptied slot is erased. A zero duration leaves no
    // ghost, even with a delay.
    if (!already && c.exit.duration != Duration{0}) closing.push_back(Closing{std::move(c), time});
    return true;
  });
  if (reduced_motion) closing.clear();
}

void ExitGhosts::paint_layer(tovu_gfx::Canvas& canvas, std::uint8_t layer) {
  // Uses the time stored by begin_frame, so every layer of a frame sees the same ghosts as
  // finished.
  std::erase_if(closing, [&](const Closing& g) {
    const style::Presence& exit = g.captured.exit;
    return elapsed(now, g.started) >= saturating_add(exit.delay, exit.duration);
  });
  for (const Closing& g : closing) {
    const Captured& c = g.captured;
    if (c.layer != layer) continue;
    float p = progress(c.exit, elapsed(now, g.started));
    PresenceLook look = presence_at(c.exit, p, c.rect);
    if (!(look.opacity > 0)) continue;
    // The clip goes on before both transforms, so the exit motion moves the drawing but not its
    // clip. The pops below must mirror this order.
    if (c.clip_bounds) canvas.push_clip(*c.clip_bounds);
    canvas.push_transform(c.transform);
    if (look.transform) canvas.push_transform(*look.transform);
    // Copied because append consumes the commands, and the ghost needs them again next frame.
    std::vector<tovu_gfx::DrawCmd> copy = c.drawing.commands;
    if (look.opacity < 1) {
      canvas.push_layer(std::nullopt, look.opacity, tovu_gfx::BlendMode::SrcOver);
      canvas.append(std::move(copy));
      canvas.pop_layer();
    } else {
      canvas.append(std::move(copy));
    }
    if (look.transform) canvas.pop_transform();
    canvas.pop_transform();
    if (c.clip_bounds) canvas.pop_clip();
  }
}

void ExitGhosts::end_frame() {
  // The lists swap so that both keep their room.
  std::swap(previous, current);
  current.clear();
}

}  // namespace tovu_ui::paint
