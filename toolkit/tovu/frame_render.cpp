/*
 * Draws a UI frame's changed regions into the platform's frame and tells the platform which
 * rectangles changed.
 */
#include "tovu/frame_render.h"

#include <variant>

namespace tovu {

void FrameRenderer::render(const tovu_ui::FrameOutput& output, tovu_platform::Frame& frame) {
  const tovu_gfx::DisplayList& list = output.display_list;
  const auto& region = tracker_.update(list, static_cast<std::int32_t>(frame.width),
                                       static_cast<std::int32_t>(frame.height));
  // A whole frame that starts with a clear paints every pixel: nothing to copy in first.
  if (region.is_whole() && !list.commands.empty() &&
      std::holds_alternative<tovu_gfx::cmd::Clear>(list.commands.front())) {
    frame.mode = tovu_platform::Frame::Mode::Keep;
  }
  // Asked for after the mode is settled, since the mode decides whether old pixels are needed.
  auto pixels = frame.pixels_mut();
  renderer_.render_damage(list, tovu_gfx::PixmapMut::make(frame.width, frame.height, pixels),
                          region);
  // Rectangles go over as two corners, not as a corner and a size, and an unchanged frame gives an
  // empty list.
  std::vector<tovu_platform::DamageRect> damage;
  damage.reserve(region.rects.size());
  for (const auto& r : region.rects) {
    damage.push_back({static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
                      static_cast<float>(r.y1)});
  }
  frame.damage = std::move(damage);
}

}  // namespace tovu
