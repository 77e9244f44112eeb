// A launcher screen as one display list, rendered whole and after a hover that changes one
// table row, against cairo drawing the same scene on an image surface, and the whole frame
// against a plain memset of the target (the floor of touching every pixel once). Cairo has no
// blur: its side runs our box blur on its own surface, for the backdrop and for each shadow drawn
// as a blurred rounded rectangle, so both sides draw the same effects. Also prints the heap
// allocations of a warm frame, which should be none.
#include <cairo.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "bench_report.h"
#include "launcher_scene.h"
#include "test_support/alloc_counter.h"
#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/box_blur.h"
#include "tovu_gfx/raster/path_mask.h"
#include "tovu_gfx/renderer/cpu_renderer.h"

namespace {

using namespace tovu_gfx;

// Heap allocations per call of a warm fn.
template <class Fn>
double allocations_per_call(Fn&& fn, int calls = 20) {
  fn();
  fn();
  long before = static_cast<long>(test_support::allocations_so_far());
  for (int i = 0; i < calls; ++i) fn();
  return static_cast<double>(static_cast<long>(test_support::allocations_so_far()) - before) /
         calls;
}
using namespace bench::launcher_scene;

// [SECTION] The same scene with cairo

void rounded(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
  cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

struct CairoGlyphs {
  std::vector<cairo_surface_t*> masks;
  explicit CairoGlyphs(const Glyphs& g) {
    for (const Mask& m : g.masks) {
      cairo_surface_t* s =
          cairo_image_surface_create(CAIRO_FORMAT_A8, int(m.width()), int(m.height()));
      cairo_surface_flush(s);
      unsigned char* data = cairo_image_surface_get_data(s);
      int stride = cairo_image_surface_get_stride(s);
      for (std::uint32_t y = 0; y < m.height(); ++y)
        std::memcpy(data + y * std::size_t(stride), m.coverage().data() + y * m.width(), m.width());
      cairo_surface_mark_dirty(s);
      masks.push_back(s);
    }
  }
  ~CairoGlyphs() {
    for (auto* s : masks) cairo_surface_destroy(s);
  }
};

void cairo_text(cairo_t* cr, const CairoGlyphs& g, double scale, double x, double y, int n,
                Color c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  for (int i = 0; i < n; ++i) {
    cairo_mask_surface(cr, g.masks[std::size_t(i * 7 % 8)], std::round((x + 7.0 * i) * scale),
                       std::round(y * scale));
  }
}

// The blur both sides use: ours, run over the pixels of a cairo surface and written back.
struct SurfaceBlur {
  raster::BoxBlur blur;

  // The pixels of an ARGB32 surface inside [x0, x1) × [y0, y1).
  void run(cairo_surface_t* surface, int x0, int y0, int x1, int y1, float sigma) {
    cairo_surface_flush(surface);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    const int height = cairo_image_surface_get_height(surface);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, cairo_image_surface_get_width(surface));
    y1 = std::min(y1, height);
    if (x0 >= x1 || y0 >= y1) return;
    std::span<const std::uint32_t> blurred =
        blur.blur_region(std::span(data, std::size_t(stride) * std::size_t(height)),
                         std::uint32_t(stride), std::uint32_t(height), {x0, y0, x1, y1}, sigma);
    const std::size_t w = std::size_t(x1 - x0);
    for (int y = y0; y < y1; ++y) {
      std::memcpy(data + std::ptrdiff_t(y) * stride + x0, blurred.data() + std::size_t(y - y0) * w,
                  w * 4);
    }
    cairo_surface_mark_dirty(surface);
  }
};

// What the reference draws besides cairo's own fills: blurred shadows and a blurred backdrop.
struct CairoEffects {
  SurfaceBlur blur;
  cairo_surface_t* scratch = nullptr;

  ~CairoEffects() {
    if (scratch) cairo_surface_destroy(scratch);
  }

  // The scratch surface, grown to at least w × h.
  cairo_surface_t* scratch_of(int w, int h) {
    if (!scratch || cairo_image_surface_get_width(scratch) < w ||
        cairo_image_surface_get_height(scratch) < h) {
      if (scratch) cairo_surface_destroy(scratch);
      scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    return scratch;
  }

  // A shadow: the rounded rectangle in its colour on a cleared scratch surface, blurred with
  // sigma = blur / 2, then painted over the target.
  void shadow(cairo_t* cr, double x0, double y0, double x1, double y1, double r, double blur,
              Color c) {
    const double pad = std::ceil(1.5 * blur);
    const int w = int(std::ceil(x1 - x0 + 2 * pad)), h = int(std::ceil(y1 - y0 + 2 * pad));
    cairo_t* s = cairo_create(scratch_of(w, h));
    cairo_set_operator(s, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(s, 0, 0, w, h);
    cairo_fill(s);
    cairo_set_operator(s, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(s, c.r, c.g, c.b, c.a);
    rounded(s, pad, pad, pad + x1 - x0, pad + y1 - y0, r);
    cairo_fill(s);
    cairo_destroy(s);
    this->blur.run(scratch, 0, 0, w, h, float(blur / 2));
    cairo_set_source_surface(cr, scratch, x0 - pad, y0 - pad);
    cairo_rectangle(cr, x0 - pad, y0 - pad, w, h);
    cairo_fill(cr);
  }

  // The target's pixels around a rounded rectangle, blurred in place inside it.
  void backdrop(cairo_t* cr, cairo_surface_t* target, double x0, double y0, double x1, double y1,
                double r, double radius) {
    const double pad = std::ceil(3 * radius);
    const int rx0 = int(std::floor(x0 - pad)), ry0 = int(std::floor(y0 - pad));
    const int rx1 = int(std::ceil(x1 + pad)), ry1 = int(std::ceil(y1 + pad));
    const int w = rx1 - rx0, h = ry1 - ry0;
    cairo_t* s = cairo_create(scratch_of(w, h));
    cairo_set_operator(s, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(s, target, -rx0, -ry0);
    cairo_rectangle(s, 0, 0, w, h);
    cairo_fill(s);
    cairo_destroy(s);
    blur.run(scratch, 0, 0, w, h, float(radius));
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scratch, rx0, ry0);
    rounded(cr, x0, y0, x1, y1, r);
    cairo_fill(cr);
    cairo_restore(cr);
  }
};

void draw_cairo(cairo_t* cr, cairo_surface_t* surface, CairoEffects& fx, const CairoGlyphs& g,
                double s, int hover) {
  auto fill_rect = [&](double x0, double y0, double x1, double y1, Color c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_rectangle(cr, x0 * s, y0 * s, (x1 - x0) * s, (y1 - y0) * s);
    cairo_fill(cr);
  };
  auto fill_round = [&](double x0, double y0, double x1, double y1, double r, Color c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    rounded(cr, x0 * s, y0 * s, x1 * s, y1 * s, r * s);
    cairo_fill(cr);
  };
  Color bg = rgb(24, 25, 28);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  fill_rect(0, 0, W, 32, rgb(32, 33, 37));
  cairo_text(cr, g, s, 12, 11, 22, rgb(220, 220, 225));
  for (int i = 0; i < 3; ++i)
    fill_round(W - 90 + 28.0 * i, 9, W - 76 + 28.0 * i, 23, 7, rgb(90, 90, 96));
  fill_rect(0, 32, W, 72, rgb(28, 29, 33));
  for (int i = 0; i < 6; ++i) {
    double x = 12 + 96.0 * i;
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 40 * s, 0, 64 * s);
    cairo_pattern_add_color_stop_rgb(p, 0, 70 / 255.0, 110 / 255.0, 230 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 50 / 255.0, 80 / 255.0, 190 / 255.0);
    cairo_set_source(cr, p);
    rounded(cr, x * s, 40 * s, (x + 86) * s, 64 * s, 6 * s);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_text(cr, g, s, x + 10, 47, 9, rgb(250, 250, 255));
  }
  cairo_save(cr);
  cairo_rectangle(cr, 8 * s, TABLE_Y * s, 692 * s, (H - 32 - TABLE_Y) * s);
  cairo_clip(cr);
  for (int r = 0; r < ROWS; ++r) {
    double y = TABLE_Y + ROW_H * r;
    fill_rect(8, y, 700, y + ROW_H,
              r == hover ? rgb(52, 60, 84) : (r % 2 ? rgb(30, 31, 35) : rgb(27, 28, 32)));
    cairo_text(cr, g, s, 16, y + 4, 18, rgb(210, 210, 215));
    cairo_text(cr, g, s, 200, y + 4, 8, rgb(160, 160, 170));
    cairo_text(cr, g, s, 330, y + 4, 12, rgb(160, 160, 170));
    cairo_text(cr, g, s, 520, y + 4, 20, rgb(140, 140, 150));
  }
  cairo_restore(cr);
  fx.shadow(cr, 716 * s, (TABLE_Y + 4) * s, (W - 12) * s, 464 * s, 10 * s, 16 * s,
            rgb(0, 0, 0, 0.5f));
  fill_round(716, TABLE_Y, W - 12, 460, 10, rgb(38, 40, 46));
  for (int i = 0; i < 12; ++i)
    cairo_text(cr, g, s, 732, TABLE_Y + 16 + 24.0 * i, 30 - i, rgb(200, 200, 205));
  fill_rect(0, H - 24, W, H, rgb(32, 33, 37));
  cairo_text(cr, g, s, 12, H - 18, 40, rgb(150, 150, 160));
  fx.backdrop(cr, surface, 330 * s, 480 * s, 770 * s, 680 * s, 12 * s, 8 * s);
  fx.shadow(cr, 330 * s, 488 * s, 770 * s, 688 * s, 12 * s, 24 * s, rgb(0, 0, 0, 0.6f));
  fill_round(330, 480, 770, 680, 12, rgb(44, 46, 52, 0.85f));
  for (int i = 0; i < 5; ++i) cairo_text(cr, g, s, 350, 500 + 24.0 * i, 40, rgb(230, 230, 235));
}

void run(float scale) {
  const int w = int(W * scale), h = int(H * scale);
  const std::string size = fmt::format("{}x{}", w, h);
  Glyphs glyphs(scale);
  DisplayList plain = launcher(glyphs, scale, -1), hovered = launcher(glyphs, scale, 7);

  std::vector<std::uint32_t> pixels(std::size_t(w) * h);
  renderer::CpuRenderer renderer;
  const damage::DamageRegion all = damage::DamageRegion::whole({0, 0, w, h});
  auto full_frame = [&] {
    renderer.render_damage(plain, PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels), all);
  };
  damage::DamageTracker tracker;
  renderer.render_damage(plain, PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels),
                         tracker.update(plain, w, h));
  bool flip = false;
  double hover = bench::seconds_per_call([&] {
    flip = !flip;
    const DisplayList& list = flip ? hovered : plain;
    renderer.render_damage(list, PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels),
                           tracker.update(list, w, h));
  });

  const double hover_allocs = allocations_per_call([&] {
    flip = !flip;
    const DisplayList& list = flip ? hovered : plain;
    renderer.render_damage(list, PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels),
                           tracker.update(list, w, h));
  });
  const double update_allocs = allocations_per_call([&] {
    flip = !flip;
    tracker.update(flip ? hovered : plain, w, h);
  });
  DisplayList keyed = launcher(glyphs, scale, -1, true),
              keyed_hover = launcher(glyphs, scale, 7, true);
  const double full_allocs = allocations_per_call([&] {
    renderer.render_damage(plain, PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels), all);
  });
  const double keyed_allocs = allocations_per_call([&] {
    flip = !flip;
    renderer.render_damage(flip ? keyed_hover : keyed,
                           PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels), all);
  });

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  CairoGlyphs cglyphs(glyphs);
  CairoEffects effects;
  // Each side's best round, measured in turns, so a busy machine slows both alike.
  const bench::BestTimes vs_cairo = bench::best_of_rounds(full_frame, [&] {
    draw_cairo(cr, surface, effects, cglyphs, scale, -1);
    cairo_surface_flush(surface);
  });
  double cairo_hover = bench::seconds_per_call([&] {
    cairo_save(cr);
    cairo_rectangle(cr, 8 * scale, (TABLE_Y + ROW_H * 7) * scale, 692 * scale, ROW_H * scale);
    cairo_clip(cr);
    flip = !flip;
    draw_cairo(cr, surface, effects, cglyphs, scale, flip ? 7 : -1);
    cairo_restore(cr);
    cairo_surface_flush(surface);
  });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  std::vector<std::uint32_t> target(std::size_t(w) * h);
  std::uint32_t seed = 0;
  const bench::BestTimes vs_memset = bench::best_of_rounds(
      full_frame, [&] { std::memset(target.data(), int(++seed & 0xFF), target.size() * 4); });

  bench::report(fmt::format("launcher full frame {} vs cairo (both draw the blurred backdrop and "
                            "the blurred shadows)",
                            size),
                vs_cairo.ours * 1e3, vs_cairo.reference * 1e3, "ms");
  bench::report(fmt::format("launcher hover frame {} vs cairo", size), hover * 1e3,
                cairo_hover * 1e3, "ms");
  bench::report(fmt::format("launcher full frame {} vs memset", size), vs_memset.ours * 1e3,
                vs_memset.reference * 1e3, "ms");
  fmt::print(
      "  launcher {} heap allocations per warm frame: full {:.1f}, hover {:.1f} (damage update "
      "alone {:.1f}), full repaint with a keyed layer {:.1f}\n",
      size, full_allocs, hover_allocs, update_allocs, keyed_allocs);
}

// Whole frames of `list`; a function of its own, so a profiler can collect inside it alone
// (callgrind's --toggle-collect=*warm_frames*).
[[gnu::noinline]] void warm_frames(renderer::CpuRenderer& renderer, const DisplayList& list,
                                   PixmapMut target, int frames) {
  const damage::DamageRegion all =
      damage::DamageRegion::whole({0, 0, std::int32_t(target.width), std::int32_t(target.height)});
  for (int i = 0; i < frames; ++i) renderer.render_damage(list, target, all);
}

// Only our full frame, `frames` times after two to warm up, for profilers.
void full_frames(float scale, int frames) {
  const int w = int(W * scale), h = int(H * scale);
  Glyphs glyphs(scale);
  DisplayList plain = launcher(glyphs, scale, -1);
  std::vector<std::uint32_t> pixels(std::size_t(w) * h);
  renderer::CpuRenderer renderer;
  const PixmapMut target = PixmapMut::make(std::uint32_t(w), std::uint32_t(h), pixels);
  // The second frame still settles buffers the first one handed to the caches.
  for (int i = 0; i < 2; ++i) {
    renderer.render_damage(plain, target, damage::DamageRegion::whole({0, 0, w, h}));
  }
  warm_frames(renderer, plain, target, frames);
}

}  // namespace

// With `full SCALE N`, renders only our full frame N times (for callgrind and perf).
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "full") == 0) {
    full_frames(std::strtof(argv[2], nullptr), std::atoi(argv[3]));
    return 0;
  }
  run(1);
  run(2);
}
