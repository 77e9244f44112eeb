/*
 * Turns a run's underline and strikethrough metrics into rectangles in logical coordinates.
 * rects_for chooses thickness and offset; line then either uses them as they are or rounds in
 * device pixels and maps the result back. Each kind of line has its own LineEnd, so runs must come
 * in the order in which they adjoin for the joins to work.
 */
#include "tovu_text/raster/decoration_lines.h"

#include <algorithm>
#include <cmath>

namespace tovu_text::raster {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

std::optional<Rect> DecorationLines::line(LineEnd& memory, const layout::PositionedRun& run,
                                          const DeviceMapping& device, Vec2 start, float offset,
                                          float thickness) {
  // Without a plain uniform scale there is no pixel grid to snap to, so the rectangle stays
  // unrounded and the remembered end is left untouched.
  if (!device.masks) {
    return Rect{{start.x, start.y + offset}, {start.x + run.width, start.y + offset + thickness}};
  }
  const Vec2 p = device.to_device.apply(start);
  const float xs = p.x;
  const float xe = xs + run.width * device.pixel_scale;
  // A run that starts where the previous one ended continues its line from the same pixel.
  const float left =
      memory.drawn && std::abs(xs - memory.end) <= 0.01f ? memory.rounded_end : std::round(xs);
  const float right = std::round(xe);
  // Stored before the empty check so that a run too narrow to draw still passes its end on: one
  // from 10.2 to 10.4 rounds to 10 and 10 and draws nothing, and a run starting at 10.4 then
  // begins at pixel 10.
  memory = {true, xe, right};
  if (!(right > left)) return std::nullopt;
  // Rounding baseline and offset apart keeps their pixel distance the same on every baseline: 10.4
  // and 1.4 give 10 + 1 = 11, where rounding the sum would give 12.
  const float top = std::round(p.y) + std::round(offset * device.pixel_scale);
  const float height = std::max(std::round(thickness * device.pixel_scale), 1.0f);
  const Vec2 a = device.from_device.apply({left, top});
  const Vec2 b = device.from_device.apply({right, top + height});
  return Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

DecorationRects DecorationLines::rects_for(const layout::PositionedRun& run,
                                           const DeviceMapping& device, Vec2 origin) {
  DecorationRects out;
  if ((!run.underline && !run.strikethrough) || !(run.width > 0)) return out;
  const Vec2 start{origin.x + run.x, origin.y + run.baseline};
  const layout::ScaledMetrics& m = run.metrics;
  if (run.underline) {
    const float t = m.underline_thickness > 0 ? m.underline_thickness : run.size / 14;
    // The font's position is the stroke's centre with y up, while the offset is its top edge with
    // y down: position -2 and thickness 1 give 2 - 0.5 = 1.5.
    const float o = m.underline_position < 0 ? -m.underline_position - t / 2 : t;
    out.underline = line(underline_, run, device, start, o, t);
  }
  if (run.strikethrough) {
    const float t = m.strikeout_size > 0 ? m.strikeout_size : run.size / 14;
    const float p = m.strikeout_position > 0 ? m.strikeout_position : 0.3f * run.size;
    // The strikeout centre lies above the baseline, so the offset is negative: p = 5 and t = 1
    // give -5.5.
    out.strikethrough = line(strikethrough_, run, device, start, -p - t / 2, t);
  }
  return out;
}

}  // namespace tovu_text::raster
