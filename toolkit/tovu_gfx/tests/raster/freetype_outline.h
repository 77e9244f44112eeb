#pragma once

// Glue between our paths and FreeType's outlines, shared by the reference test and the
// raster benchmark.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx::freetype {

// FreeType's outline of a path given in pixels, y down, inside a target `height` pixels tall
// (FreeType's y runs up). Points are rounded to its 1/64-pixel grid.
class Outline {
 public:
  Outline(const Path& path, int height) {
    auto add = [&](Vec2 p, char tag) {
      points_.push_back({static_cast<FT_Pos>(std::lround(p.x * 64)),
                         static_cast<FT_Pos>(std::lround((static_cast<float>(height) - p.y) * 64))});
      tags_.push_back(tag);
    };
    auto end_contour = [&] {
      if (!points_.empty() &&
          (contours_.empty() || contours_.back() + 1 < static_cast<short>(points_.size()))) {
        contours_.push_back(static_cast<short>(points_.size() - 1));
      }
    };
    auto it = path.segments();
    while (auto seg = it.next()) {
      if (auto* m = std::get_if<MoveTo>(&*seg)) {
        end_contour();
        add(m->p, FT_CURVE_TAG_ON);
      } else if (auto* l = std::get_if<LineTo>(&*seg)) {
        add(l->p, FT_CURVE_TAG_ON);
      } else if (auto* q = std::get_if<QuadTo>(&*seg)) {
        add(q->c, FT_CURVE_TAG_CONIC);
        add(q->p, FT_CURVE_TAG_ON);
      } else if (auto* c = std::get_if<CubicTo>(&*seg)) {
        add(c->c1, FT_CURVE_TAG_CUBIC);
        add(c->c2, FT_CURVE_TAG_CUBIC);
        add(c->p, FT_CURVE_TAG_ON);
      }
    }
    end_contour();
    outline_.n_points = static_cast<short>(points_.size());
    outline_.n_contours = static_cast<short>(contours_.size());
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = contours_.data();
    outline_.flags = path.fill_rule == FillRule::NonZero ? 0 : FT_OUTLINE_EVEN_ODD_FILL;
  }
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;

  FT_Outline* get() { return &outline_; }

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> contours_;
  FT_Outline outline_{};
};

// Renders an outline with the smooth rasteriser into a zeroed 8-bit gray bitmap.
inline FT_Error render_gray(FT_Library library, FT_Outline* outline, unsigned char* pixels,
                            int width, int height) {
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(height);
  bitmap.width = static_cast<unsigned>(width);
  bitmap.pitch = width;
  bitmap.buffer = pixels;
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Raster_Params params{};
  params.target = &bitmap;
  params.flags = FT_RASTER_FLAG_AA;
  return FT_Outline_Render(library, outline, &params);
}

// The loaded glyph's outline as our path, its origin at (dx, dy) in pixels, y down.
inline Path glyph_path(FT_GlyphSlot glyph, float dx, float dy) {
  struct Sink {
    PathBuilder b;
    float dx, dy;
    Vec2 at(const FT_Vector* v) const { return {dx + v->x / 64.0f, dy - v->y / 64.0f}; }
  } sink{{}, dx, dy};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    auto* s = static_cast<Sink*>(u);
    Vec2 p = s->at(to);
    s->b.close().move_to(p.x, p.y);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    auto* s = static_cast<Sink*>(u);
    Vec2 p = s->at(to);
    s->b.line_to(p.x, p.y);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* s = static_cast<Sink*>(u);
    Vec2 q = s->at(c), p = s->at(to);
    s->b.quad_to(q.x, q.y, p.x, p.y);
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* s = static_cast<Sink*>(u);
    Vec2 a = s->at(c1), b = s->at(c2), p = s->at(to);
    s->b.cubic_to(a.x, a.y, b.x, b.y, p.x, p.y);
    return 0;
  };
  if (FT_Outline_Decompose(&glyph->outline, &funcs, &sink) != 0) return Path::from_parts({}, {});
  return sink.b.close().build();
}

}  // namespace tovu_gfx::freetype
