#include "tovu_gfx/raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovu_gfx::raster {

namespace {

constexpr float TOLERANCE = 0.02f;

std::uint8_t row_byte(float a, FillRule rule) {
  return coverage_byte(winding_coverage(a, rule));
}

Span finish_row(float a, Span span, std::size_t e, FillRule rule, std::span<std::uint8_t> out) {
  // A shape running on past the right edge lost its edges there: carry its coverage on.
  std::uint8_t q_end = row_byte(a, rule);
  std::size_t width = out.size();
  if (span.second < width && q_end != 0) {
    std::memset(out.data() + span.second, q_end, width - span.second);
    return {span.first, width};
  }
  return {span.first, e};
}

}  // namespace

float winding_coverage(float a, FillRule rule) {
  if (rule == FillRule::NonZero) return std::min(std::fabs(a), 1.0f);
  float r = a - 2 * std::trunc(a * 0.5f);
  if (r < 0) r += 2;
  return r > 1 ? 2 - r : r;
}

Span convert_row_plain(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out) {
  std::size_t e = std::min(out.size(), span.second);
  if (e <= span.first) return {0, 0};
  float a = 0;
  for (std::size_t c = span.first; c < e; ++c) {
    a += cells[c];
    out[c] = row_byte(a, rule);
  }
  return finish_row(a, span, e, rule, out);
}

Span convert_row(const float* cells, Span span, FillRule rule, std::span<std::uint8_t> out) {
  std::size_t e = std::min(out.size(), span.second);
  if (e <= span.first) return {0, 0};
  float a = 0;
  std::uint8_t byte = 0;
  std::size_t c = span.first;
  while (c < e) {
    if (cells[c] != 0) {
      a += cells[c];
      byte = row_byte(a, rule);
      out[c++] = byte;
      continue;
    }
    // Adding zeros leaves the sum, and so the byte, as it is: fill the run at once.
    std::size_t run = c + 1;
    while (run < e && cells[run] == 0) ++run;
    if (byte != 0) std::memset(out.data() + c, byte, run - c);
    c = run;
  }
  return finish_row(a, span, e, rule, out);
}

const CoverageBuffer& Rasterizer::fill_path(const Path& path, const Transform& t,
                                            const PixelRect& clip) {
  coverage_.reset(PixelRect{});
  if (path.is_empty()) return coverage_;

  const Rect& b = path.bounds();
  Vec2 corners[4] = {t.apply(b.min), t.apply({b.max.x, b.min.y}), t.apply(b.max),
                     t.apply({b.min.x, b.max.y})};
  Rect tb = point_bounds(corners, 4);
  PixelRect box = PixelRect{floor_i32(tb.min.x), floor_i32(tb.min.y), ceil_i32(tb.max.x),
                            ceil_i32(tb.max.y)}
                      .intersect(clip);
  if (box.is_empty()) return coverage_;

  polylines_.clear();
  polylines_.flatten(path, t, TOLERANCE);
  const auto& pts = polylines_.points;
  if (pts.empty()) return coverage_;

  Rect fb = point_bounds(pts.data(), pts.size());
  PixelRect target = PixelRect{floor_i32(fb.min.x), floor_i32(fb.min.y), ceil_i32(fb.max.x),
                               ceil_i32(fb.max.y)}
                         .intersect(clip);
  if (target.is_empty() || target.width() * target.height() > MAX_TARGET_PIXELS) {
    return coverage_;
  }

  auto w = static_cast<std::uint32_t>(target.width());
  auto h = static_cast<std::uint32_t>(target.height());
  accumulator_.reset(w, h);
  const float ox = static_cast<float>(target.x0);
  const float oy = static_cast<float>(target.y0);
  for (const SubpathRange& sp : polylines_.subpaths) {
    if (sp.end <= sp.start) continue;
    for (std::size_t i = sp.start; i + 1 < sp.end; ++i) {
      accumulator_.add_line(pts[i].x - ox, pts[i].y - oy, pts[i + 1].x - ox, pts[i + 1].y - oy);
    }
    Vec2 first = pts[sp.start];
    Vec2 last = pts[sp.end - 1];
    // Every subpath is filled as closed.
    if (first.x != last.x || first.y != last.y) {
      accumulator_.add_line(last.x - ox, last.y - oy, first.x - ox, first.y - oy);
    }
  }

  coverage_.reset(target);
  const FillRule rule = path.fill_rule == FillRule::NonZero ? FillRule::NonZero : FillRule::EvenOdd;
  for (std::size_t r = 0; r < h; ++r) {
    coverage_.write_row(r, [&](std::span<std::uint8_t> out) {
      return plain_rows_ ? convert_row_plain(accumulator_.row(r), accumulator_.span(r), rule, out)
                         : convert_row(accumulator_.row(r), accumulator_.span(r), rule, out);
    });
  }
  return coverage_;
}

}  // namespace tovu_gfx::raster
