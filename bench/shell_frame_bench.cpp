// The shell's frame path on the launcher scene (launcher_scene.h): the previous frame copied in,
// the damage rendered, the frame remembered and its rectangles presented, through the shell's
// own window surface on SDL's dummy video driver (its present hands the pixels to nobody, so
// the figure is the shell's share of a frame). A hover frame, which changes one table row, is
// compared with a full frame, whose new clear colour damages everything; the goal is a hover at
// 5 % of a full frame or less. Both routes of the window surface run: the plain one copies the
// whole previous frame in and out, the damage-only one (the shell's) copies only what it presents.
// Also prints the bytes each frame presents and the heap allocations of a warm hover frame.
#include <SDL.h>
#include <fmt/core.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>

#include "bench_report.h"
#include "launcher_scene.h"
#include "test_support/alloc_counter.h"
#include "tovu/frame_render.h"
#include "tovu_platform/window_backend/window_surface.h"

namespace {

using namespace bench::launcher_scene;
using tovu_platform::Frame;
using tovu_platform::window_backend::WindowSurface;

// One window's surface and renderer, run the way the shell runs a frame.
struct FramePath {
  WindowSurface surface;
  tovu::FrameRenderer renderer;

  // Bytes presented.
  std::uint64_t frame(const tovu_ui::FrameOutput& output) {
    std::uint32_t w = 0, h = 0;
    surface.size_in_pixels(w, h);
    std::optional<Frame> f = surface.begin_frame(w, h);
    if (!f) return 0;
    renderer.render(output, *f);
    if (!surface.present(tovu_platform::present_rects(f->damage, w, h))) return 0;
    return surface.last_present_bytes();
  }
};

tovu_ui::FrameOutput output_of(DisplayList list) {
  tovu_ui::FrameOutput out;
  out.display_list = std::move(list);
  return out;
}

void run(float scale, WindowSurface::Route route) {
  const int w = int(W * scale), h = int(H * scale);
  const std::string size =
      fmt::format("{}x{} {}", w, h,
                  route == WindowSurface::Route::Plain ? "copying whole frames" : "damage only");
  tovu_platform::WindowConfig config;
  config.size = {float(w), float(h)};
  auto surface = WindowSurface::create(config, route);
  if (!surface) {
    fmt::print("shell frame path {}: no window ({})\n", size, surface.error().debug());
    return;
  }
  FramePath path{std::move(*surface), {}};
  Glyphs glyphs(scale);
  const tovu_ui::FrameOutput plain = output_of(launcher(glyphs, scale, -1));
  const tovu_ui::FrameOutput hovered = output_of(launcher(glyphs, scale, 7));
  tovu_ui::FrameOutput recoloured = output_of(launcher(glyphs, scale, -1));
  recoloured.display_list.commands.front() = cmd::Clear{rgb(25, 26, 29)};

  path.frame(plain);
  const std::uint64_t hover_bytes = path.frame(hovered);
  path.frame(plain);
  const std::uint64_t full_bytes = path.frame(recoloured);
  bool flip = false;
  const bench::BestTimes t = bench::best_of_rounds(
      [&] {
        flip = !flip;
        path.frame(flip ? hovered : plain);
      },
      [&] {
        flip = !flip;
        path.frame(flip ? recoloured : plain);
      });
  bench::report(
      fmt::format("shell frame path {}: hover frame (ours) vs full frame (reference)", size),
      t.ours * 1e3, t.reference * 1e3, "ms");
  const long before = static_cast<long>(test_support::allocations_so_far());
  for (int i = 0; i < 20; ++i) {
    flip = !flip;
    path.frame(flip ? hovered : plain);
  }
  const double allocations =
      double(static_cast<long>(test_support::allocations_so_far()) - before) / 20;
  fmt::print(
      "  presented per frame {}: hover {} bytes, full {} bytes ({:.2f} %); heap allocations per "
      "warm hover frame {:.1f}\n",
      size, hover_bytes, full_bytes, 100.0 * double(hover_bytes) / double(full_bytes), allocations);
}

}  // namespace

int main() {
  // No display needed: the dummy driver gives the window a plain framebuffer.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fmt::print("shell frame path: no video ({})\n", SDL_GetError());
    return 0;
  }
  for (float scale : {1.0f, 2.0f}) {
    run(scale, WindowSurface::Route::Plain);
    run(scale, WindowSurface::Route::DamageOnly);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
