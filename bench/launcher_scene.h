#pragma once

// The launcher screen as one display list, as the renderer's and the shell's benchmarks draw it:
// title bar, toolbar, a clipped table of 30 rows (one of them hovered, or none), a details card
// with a shadow, a status bar and a dialog over a blurred backdrop, at 1,100 × 720 logical pixels.

#include <cstdint>
#include <vector>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/path_mask.h"
#include "tovu_gfx/renderer/cpu_renderer.h"

namespace bench::launcher_scene {

using namespace tovu_gfx;
using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;

constexpr float W = 1100, H = 720;
constexpr int ROWS = 30;
constexpr float ROW_H = 18, TABLE_Y = 84;

// One glyph-like coverage mask per letter shape, at device resolution.
struct Glyphs {
  std::vector<Mask> masks;

  explicit Glyphs(float scale) {
    for (int i = 0; i < 8; ++i) {
      PathBuilder b;
      b.add_ellipse({3.5f, 5}, {2.5f + 0.3f * float(i % 3), 4});
      b.add_rect(Rect{{1.0f + float(i % 4), 1}, {2.2f + float(i % 4), 9}});
      masks.push_back(raster::mask_from_path(b.build(), Transform::scale(scale)).mask);
    }
  }
};

struct Scene {
  float hover_row;  // the highlighted row, or -1
};

inline Color rgb(int r, int g, int b, float a = 1) {
  return Color::from_rgba8(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)).with_alpha(a);
}

inline void text(std::vector<DrawCmd>& out, const Glyphs& g, float x, float y, int n, Color c) {
  GlyphRun run{{}, Paint::solid(c)};
  for (int i = 0; i < n; ++i)
    run.glyphs.push_back({g.masks[std::size_t(i * 7 % 8)], x + 7.0f * float(i), y});
  out.push_back(cmd::Glyphs{std::move(run)});
}

inline DisplayList launcher(const Glyphs& g, float scale, int hover, bool keyed_table = false) {
  std::vector<DrawCmd> c;
  auto fill = [&](Shape s, Color col) { c.push_back(cmd::Fill{Paint::solid(col), std::move(s)}); };
  c.push_back(cmd::Clear{rgb(24, 25, 28)});
  // Title bar and toolbar.
  fill(Rect{{0, 0}, {W, 32}}, rgb(32, 33, 37));
  text(c, g, 12, 11, 22, rgb(220, 220, 225));
  for (int i = 0; i < 3; ++i)
    fill(
        RoundedRect::make(Rect{{W - 90 + 28.0f * float(i), 9}, {W - 76 + 28.0f * float(i), 23}}, 7),
        rgb(90, 90, 96));
  fill(Rect{{0, 32}, {W, 72}}, rgb(28, 29, 33));
  for (int i = 0; i < 6; ++i) {
    float x = 12 + 96.0f * float(i);
    Gradient grad = Gradient::angled(std::vector<Color>{rgb(70, 110, 230), rgb(50, 80, 190)}, 180);
    grad.relative = true;
    c.push_back(
        cmd::Fill{Paint::gradient(grad), RoundedRect::make(Rect{{x, 40}, {x + 86, 64}}, 6)});
    text(c, g, x + 10, 47, 9, rgb(250, 250, 255));
  }
  // The instance table, clipped to its area.
  if (keyed_table) c.push_back(cmd::PushLayer{7, 1, BlendMode::SrcOver});
  c.push_back(cmd::PushClip{Rect{{8, TABLE_Y}, {700, H - 32}}});
  for (int r = 0; r < ROWS; ++r) {
    float y = TABLE_Y + ROW_H * float(r);
    Color bg = r == hover ? rgb(52, 60, 84) : (r % 2 ? rgb(30, 31, 35) : rgb(27, 28, 32));
    fill(Rect{{8, y}, {700, y + ROW_H}}, bg);
    text(c, g, 16, y + 4, 18, rgb(210, 210, 215));
    text(c, g, 200, y + 4, 8, rgb(160, 160, 170));
    text(c, g, 330, y + 4, 12, rgb(160, 160, 170));
    text(c, g, 520, y + 4, 20, rgb(140, 140, 150));
  }
  c.push_back(cmd::PopClip{});
  if (keyed_table) c.push_back(cmd::PopLayer{});
  // Details card with a shadow.
  RoundedRect card = RoundedRect::make(Rect{{716, TABLE_Y}, {W - 12, 460}}, 10);
  c.push_back(cmd::Shadow{card, BoxShadow{{0, 4}, 16, 0, rgb(0, 0, 0, 0.5f), false}});
  fill(card, rgb(38, 40, 46));
  for (int i = 0; i < 12; ++i)
    text(c, g, 732, TABLE_Y + 16 + 24.0f * float(i), 30 - i, rgb(200, 200, 205));
  // Status bar.
  fill(Rect{{0, H - 24}, {W, H}}, rgb(32, 33, 37));
  text(c, g, 12, H - 18, 40, rgb(150, 150, 160));
  // A dialog over a blurred backdrop.
  RoundedRect dialog = RoundedRect::make(Rect{{330, 480}, {770, 680}}, 12);
  c.push_back(cmd::BackdropBlur{dialog, 8});
  c.push_back(cmd::Shadow{dialog, BoxShadow{{0, 8}, 24, 0, rgb(0, 0, 0, 0.6f), false}});
  fill(dialog, rgb(44, 46, 52, 0.85f));
  for (int i = 0; i < 5; ++i) text(c, g, 350, 500 + 24.0f * float(i), 40, rgb(230, 230, 235));
  return DisplayList{std::move(c), scale};
}

}  // namespace bench::launcher_scene
