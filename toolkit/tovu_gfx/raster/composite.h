#pragma once

// The renderer's pixel end: coverage rows times the clip, source pixels from a paint shader,
// blended into the target.
#include <cstdint>
#include <span>
#include <vector>

#include "tovu_gfx/pixmap_mut.h"
#include "tovu_gfx/raster/blend.h"
#include "tovu_gfx/raster/clip_mask.h"
#include "tovu_gfx/raster/coverage_buffer.h"
#include "tovu_gfx/raster/paint_shader.h"

namespace tovu_gfx::raster {

struct ShapeCoverage;

// One row of coverage at target pixel (x, y); it lies inside the target and the clip bounds.
struct CoverageSpan {
  std::span<const std::uint8_t> coverage;
  std::uint32_t y = 0;
  std::uint32_t x = 0;
};

// Scratch rows only; they grow and are kept between calls.
class Compositor {
 public:
  // Paints every non-zero span of the coverage.
  void fill(PixmapMut& target, const CoverageBuffer& coverage, const ClipMask& clip,
            PaintShader& shader, BlendMode mode);
  // As fill, with coverage pixel (x, y) landing on (x + dx, y + dy), cut to the clip bounds.
  void fill_moved(PixmapMut& target, const CoverageBuffer& coverage, std::int32_t dx,
                  std::int32_t dy, const ClipMask& clip, PaintShader& shader, BlendMode mode);
  // As fill, for the rows of a rectangle (or rounded rectangle) prepared in `rows` over
  // `rect`, read in place.
  void fill_prepared_rows(PixmapMut& target, const PixelRect& rect, ShapeCoverage& rows,
                          bool rounded, const ClipMask& clip, PaintShader& shader, BlendMode mode);
  void fill_span(PixmapMut& target, const CoverageSpan& span, const ClipMask& clip,
                 PaintShader& shader, BlendMode mode);
  // Paints a coverage block: `area` lies inside the target and the clip bounds, and its row r
  // is `coverage[r * stride ...]`. One call per glyph instead of one per row.
  void fill_block(PixmapMut& target, const PixelRect& area, const std::uint8_t* coverage,
                  std::size_t stride, const ClipMask& clip, PaintShader& shader, BlendMode mode);
  // fill_block's route for a solid `pixel` under a whole-pixel clip, for callers that asked the
  // shader and the clip once for many blocks.
  static void fill_block_solid(PixmapMut& target, const PixelRect& area,
                               const std::uint8_t* coverage, std::size_t stride,
                               std::uint32_t pixel, BlendMode mode);
  // The clip's area of the target becomes `pixel`, weighted by the clip's coverage.
  void clear(PixmapMut& target, const ClipMask& clip, std::uint32_t pixel);
  // The span of the target becomes `src`, weighted by the span's coverage times the clip.
  void replace_span(PixmapMut& target, const CoverageSpan& span, const ClipMask& clip,
                    std::span<const std::uint32_t> src);

 private:
  std::span<const std::uint8_t> clipped(const CoverageSpan& span, const ClipMask& clip);
  // fill_moved over rows of `width` bytes given by row_at(r) -> {bytes, span}. Rows given as
  // `repeated_row` all hold the same bytes over the same span.
  template <class RowAt>
  void fill_rows(PixmapMut& target, const PixelRect& rect, std::size_t width, std::size_t height,
                 RowAt&& row_at, const std::uint8_t* repeated_row, std::int32_t dx, std::int32_t dy,
                 const ClipMask& clip, PaintShader& shader, BlendMode mode);

  std::vector<std::uint32_t> shaded_;
  std::vector<std::uint8_t> coverage_;
  std::vector<std::uint8_t> rect_row_;
};

}  // namespace tovu_gfx::raster
