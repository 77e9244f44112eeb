#pragma once

// Golden images of whole frames: a frame's display list drawn by the CPU renderer and compared
// pixel for pixel with a PNG in tests/data/golden/.
//
//   #include "tovu_ui/tests/golden_frame.h"
//
//   Context ctx = Context::with_theme(style::Theme::dark());
//   FrameOutput out = testing::draw_frame(ctx, {160, 48}, 2, [](ui::Ui& ui) { ... });
//   testing::expect_golden("button_pressed_2x", out.display_list, {160, 48}, 2);
//
// A mismatch or a missing PNG fails the test and writes the new image (and, when the sizes
// agree, a difference image: red where pixels differ) into golden-failures beside the test
// executable in the build folder; the failure names both paths. After review, copy the new
// image into tests/data/golden/ under the same name.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "build_paths.h"
#include "../../tovu_gfx/tests/golden.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::testing {

using tovu_gfx::testing::Image;

inline std::filesystem::path golden_folder() {
  return std::filesystem::path(ORVIK_TEST_DATA) / "golden";
}

// Draws `list` over a logical `size` at the list's own scale; the image has the size in device
// pixels, rounded up.
inline Image render_display_list(const tovu_gfx::DisplayList& list, tovu_core::geom::Vec2 size) {
  const auto w = static_cast<std::uint32_t>(std::ceil(size.x * list.scale));
  const auto h = static_cast<std::uint32_t>(std::ceil(size.y * list.scale));
  Image image{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
  tovu_gfx::renderer::CpuRenderer renderer;
  renderer.render_damage(list, tovu_gfx::PixmapMut::make(w, h, image.pixels),
                         tovu_gfx::damage::DamageRegion::whole(
                             {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}));
  return image;
}

// Empty when `list` drawn at `size` matches the golden image `name`; otherwise what went wrong
// and where the new images were written.
inline std::string golden_mismatch(const std::string& name, const tovu_gfx::DisplayList& list,
                                   tovu_core::geom::Vec2 size, float scale) {
  // A frame built at one scale and drawn at another snaps to the wrong pixel grid.
  if (list.scale != scale) {
    return "the frame was built at scale " + std::to_string(list.scale) + ", not " +
           std::to_string(scale);
  }
  return tovu_gfx::testing::check_golden(golden_folder(), name, render_display_list(list, size));
}

inline void expect_golden(const std::string& name, const tovu_gfx::DisplayList& list,
                          tovu_core::geom::Vec2 size, float scale) {
  const std::string message = golden_mismatch(name, list, size, scale);
  if (!message.empty()) ADD_FAILURE() << "golden image " << name << ": " << message;
}

// Builds one frame over a viewport of `size` at `scale` with the context's own layout and paint,
// repeating the pass as often as the cycle asks.
inline FrameOutput draw_frame(Context& ctx, tovu_core::geom::Vec2 size, float scale,
                              const std::function<void(ui::Ui&)>& build,
                              std::chrono::milliseconds time = std::chrono::milliseconds(0)) {
  const FrameInput input{time, tovu_core::geom::Rect::from_xywh(0, 0, size.x, size.y), scale, {}};
  for (;;) {
    ui::Ui root = ctx.begin_pass(input);
    build(root);
    if (std::optional<FrameOutput> out = ctx.end_pass()) return std::move(*out);
  }
}

}  // namespace tovu_ui::testing
