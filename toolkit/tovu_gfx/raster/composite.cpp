/*
 * Draws paint into a pixmap through coverage bytes and a clip. Whole-shape fills run through
 * fill_rows, which takes its rows from a callback, trims them to the clip bounds and to their
 * non-zero bytes, and sends a solid paint under a Rect clip straight to the row blender. Other
 * combinations go through fill_span, which multiplies the coverage by the clip and shades a row of
 * pixels if the paint is not solid. Clearing and replacing spans use the same clip handling with
 * different row writers. The member buffers are scratch space reused from call to call, so views
 * into them are short-lived.
 */
#include "tovu_gfx/raster/composite.h"

#include <algorithm>

#include "tovu_gfx/raster/shape_coverage.h"

namespace tovu_gfx::raster {

namespace {

// Whether the clip is whole-pixel over the span, so the coverage needs no multiplication.
bool clip_is_full(const ClipMask& clip, std::int32_t y, std::int32_t x, std::size_t length) {
  // The bounds are not compared with the span here: true means only that no multiplication is
  // needed, so the caller must already have cut the span to them.
  if (std::holds_alternative<clip::Rect>(clip.shape)) return true;
  if (const auto* soft = std::get_if<clip::SoftRect>(&clip.shape)) {
    return ClipMask::soft_rect_is_full(clip.bounds.x0, clip.bounds.x1, *soft, y, x, length);
  }
  // A mask's bytes are not scanned for a run of 255; the caller simply multiplies by them.
  return false;
}

// One row of coverage bytes and the span outside which they are 0.
struct CoverageRow {
  // Points at column 0 of the row, not at the start of the span. fill_rows also compares this
  // address to recognise a repeated row.
  const std::uint8_t* bytes;
  Span span;
};

}  // namespace

// Returns the caller's own bytes when the clip changes nothing, otherwise a multiplied copy in
// coverage_, so the input is never modified. The result has the same length as the input and is
// good only until coverage_ is filled again.
std::span<const std::uint8_t> Compositor::clipped(const CoverageSpan& span, const ClipMask& clip) {
  auto y = static_cast<std::int32_t>(span.y);
  auto x = static_cast<std::int32_t>(span.x);
  if (clip_is_full(clip, y, x, span.coverage.size())) return span.coverage;
  coverage_.assign(span.coverage.begin(), span.coverage.end());
  clip.apply_row(y, x, coverage_);
  return coverage_;
}

void Compositor::fill(PixmapMut& target, const CoverageBuffer& coverage, const ClipMask& clip,
                      PaintShader& shader, BlendMode mode) {
  fill_moved(target, coverage, 0, 0, clip, shader, mode);
}

template <class RowAt>
void Compositor::fill_rows(PixmapMut& target, const PixelRect& rect, std::size_t width,
                           std::size_t height, RowAt&& row_at, const std::uint8_t* repeated_row,
                           std::int32_t dx, std::int32_t dy, const ClipMask& clip,
                           PaintShader& shader, BlendMode mode) {
  if (shader.draws_nothing()) return;
  // The coverage's rows and columns that land inside the clip bounds.
  const std::int64_t r0 = std::max<std::int64_t>(0, std::int64_t{clip.bounds.y0} - rect.y0 - dy);
  const std::int64_t r1 = std::min<std::int64_t>(static_cast<std::int64_t>(height),
                                                 std::int64_t{clip.bounds.y1} - rect.y0 - dy);
  // With clip.bounds.x0 = 10, rect.x0 = 4 and dx = 3, c0 is 3: coverage column 3 lands on device
  // column 10. These limits alone decide where pixels are written, so the clip bounds must lie
  // inside the target.
  const std::int64_t c0 = std::max<std::int64_t>(0, std::int64_t{clip.bounds.x0} - rect.x0 - dx);
  const std::int64_t c1 = std::min<std::int64_t>(static_cast<std::int64_t>(width),
                                                 std::int64_t{clip.bounds.x1} - rect.x0 - dx);
  if (r0 >= r1 || c0 >= c1) return;
  // A solid paint under a whole-pixel clip goes straight to the row blender.
  const std::optional<std::uint32_t> pixel = shader.solid_pixel();
  // A Rect clip has no effect beyond its bounds, which the row and column limits already apply.
  const bool direct = pixel && std::holds_alternative<clip::Rect>(clip.shape);
  // The repeated row of an opaque SrcOver fill is split once into the bytes before its fully
  // covered run, the run, which every such row simply sets to the source, and the bytes after.
  const bool opaque_over = direct && mode == BlendMode::SrcOver && *pixel >> 24 == 255;
  // Holds column numbers of the coverage, found at the first repeated row and kept for the rest.
  // That works because an equal address means equal bytes, and c0 and c1 do not change during the
  // loop.
  struct {
    std::size_t start = 0, full0 = 0, full1 = 0, end = 0;
    bool known = false;
  } split;
  for (auto r = static_cast<std::size_t>(r0); r < static_cast<std::size_t>(r1); ++r) {
    const auto [row, row_span] = row_at(r);
    if (opaque_over && row == repeated_row && split.known) {
      if (split.start >= split.end) continue;
      // Stands for the device pixel under coverage column 0, so the split's column numbers index d
      // and row alike.
      std::uint32_t* d =
          target.row(static_cast<std::uint32_t>(rect.y0 + dy + static_cast<std::int64_t>(r))) +
          (rect.x0 + dx);
      if (split.full0 > split.start) {
        blend_row_solid({d + split.start, split.full0 - split.start}, *pixel,
                        {row + split.start, split.full0 - split.start}, mode);
      }
      // Opaque SrcOver at full coverage yields the source itself, so these pixels are written
      // without reading the target.
      fill_row({d + split.full0, split.full1 - split.full0}, *pixel);
      if (split.end > split.full1) {
        blend_row_solid({d + split.full1, split.end - split.full1}, *pixel,
                        {row + split.full1, split.end - split.full1}, mode);
      }
      continue;
    }
    // Clamping can leave end below start: a span of 5 to 6 with c0 = 8 gives start 8 and end 6.
    // The trimming loops and the check further down treat that as empty.
    auto [start, end] = row_span;
    start = std::max(start, static_cast<std::size_t>(c0));
    end = std::min(end, static_cast<std::size_t>(c1));
    while (start < end && row[start] == 0) ++start;
    while (end > start && row[end - 1] == 0) --end;
    if (opaque_over && row == repeated_row) {
      split.start = start;
      // Raised to at least start, since the lengths taken from it are unsigned and would wrap for
      // an empty row.
      split.end = std::max(start, end);
      // For bytes 0, 64, 255, 255, 128, 0 the trimmed range is 1 to 5, full0 is 2 and full1 is 4:
      // one byte to blend, two to set, one to blend. Without a full byte, full0 and full1 both
      // equal end and the first part takes the whole range.
      split.full0 = start + run_length({row + start, split.end - start}, false);
      split.full1 = split.full0 + run_length({row + split.full0, split.end - split.full0}, true);
      // Set for an empty range too, so later repeated rows are skipped at once. The present row
      // still goes through the ordinary path below.
      split.known = true;
    }
    if (start >= end) continue;
    CoverageSpan span{std::span(row + start, end - start),
                      static_cast<std::uint32_t>(rect.y0 + dy + static_cast<std::int64_t>(r)),
                      static_cast<std::uint32_t>(rect.x0 + dx + static_cast<std::int64_t>(start))};
    if (direct) {
      blend_row_solid({target.row(span.y) + span.x, span.coverage.size()}, *pixel, span.coverage,
                      mode);
    } else {
      fill_span(target, span, clip, shader, mode);
    }
  }
}

void Compositor::fill_moved(PixmapMut& target, const CoverageBuffer& coverage, std::int32_t dx,
                            std::int32_t dy, const ClipMask& clip, PaintShader& shader,
                            BlendMode mode) {
  // A buffer has no row marked as repeated, hence the null pointer; its stored spans save scanning
  // the zeros at both ends of a row.
  fill_rows(
      target, coverage.rect(), coverage.width(), coverage.height(),
      [&](std::size_t r) {
        return CoverageRow{coverage.row(r), coverage.span(r)};
      },
      nullptr, dx, dy, clip, shader, mode);
}

void Compositor::fill_prepared_rows(PixmapMut& target, const PixelRect& rect, ShapeCoverage& rows,
                                    bool rounded, const ClipMask& clip, PaintShader& shader,
                                    BlendMode mode) {
  const auto width = static_cast<std::size_t>(rect.width());
  // The address of row_template marks the repeated row. It is read once before the loop, so that
  // storage must not be reallocated while rows are produced. Each row claims the full width and
  // leaves it to fill_rows to trim the zeros.
  fill_rows(
      target, rect, width, static_cast<std::size_t>(rect.height()),
      [&](std::size_t r) {
        return CoverageRow{
            rounded ? rows.rounded_rect_row(r, rect_row_) : rows.rect_row(r, rect_row_),
            Span{0, width}};
      },
      rows.row_template.data(), 0, 0, clip, shader, mode);
}

// The span must already lie inside both the target and the clip bounds; neither is checked before
// the pixels are addressed.
void Compositor::fill_span(PixmapMut& target, const CoverageSpan& span, const ClipMask& clip,
                           PaintShader& shader, BlendMode mode) {
  std::span<const std::uint8_t> cov = clipped(span, clip);
  std::span<std::uint32_t> dst(target.row(span.y) + span.x, cov.size());
  if (std::optional<std::uint32_t> pixel = shader.solid_pixel()) {
    blend_row_solid(dst, *pixel, cov, mode);
    return;
  }
  // resize zeroes only newly added pixels, and the others still hold an earlier row, so shade_row
  // has to write all of src.
  shaded_.resize(cov.size(), 0);
  std::span<std::uint32_t> src(shaded_.data(), cov.size());
  shader.shade_row(span.x, static_cast<std::int32_t>(span.y), src);
  blend_row(dst, src, cov, mode);
}

void Compositor::fill_block(PixmapMut& target, const PixelRect& area, const std::uint8_t* coverage,
                            std::size_t stride, const ClipMask& clip, PaintShader& shader,
                            BlendMode mode) {
  if (area.is_empty()) return;
  const auto width = static_cast<std::size_t>(area.x1 - area.x0);
  const std::optional<std::uint32_t> pixel = shader.solid_pixel();
  // No clip argument is passed on, so `area` must already be cut to the clip bounds.
  if (pixel && std::holds_alternative<clip::Rect>(clip.shape)) {
    fill_block_solid(target, area, coverage, stride, *pixel, mode);
    return;
  }
  // The coverage pointer starts at the first pixel of `area` and advances by stride, which may
  // exceed width when the block is part of a larger buffer.
  for (std::int32_t y = area.y0; y < area.y1; ++y, coverage += stride) {
    fill_span(target, {{coverage, width}, std::uint32_t(y), std::uint32_t(area.x0)}, clip, shader,
              mode);
  }
}

// Checks neither for an empty area nor for a clip; fill_block does both first, and a direct caller
// has to do the same.
void Compositor::fill_block_solid(PixmapMut& target, const PixelRect& area,
                                  const std::uint8_t* coverage, std::size_t stride,
                                  std::uint32_t pixel, BlendMode mode) {
  blend_block_solid(target.row(static_cast<std::uint32_t>(area.y0)) + area.x0, target.stride, pixel,
                    coverage, stride, static_cast<std::size_t>(area.x1 - area.x0),
                    static_cast<std::size_t>(area.y1 - area.y0), mode);
}

void Compositor::clear(PixmapMut& target, const ClipMask& clip, std::uint32_t pixel) {
  // Unlike the fills, this cuts the clip bounds to the target itself, so a clip from -3 to 20 on a
  // pixmap 16 wide clears columns 0 to 15.
  std::int64_t x0 = std::max<std::int64_t>(clip.bounds.x0, 0);
  std::int64_t x1 = std::min<std::int64_t>(clip.bounds.x1, target.width);
  std::int64_t y0 = std::max<std::int64_t>(clip.bounds.y0, 0);
  std::int64_t y1 = std::min<std::int64_t>(clip.bounds.y1, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  auto length = static_cast<std::size_t>(x1 - x0);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::span<std::uint32_t> dst(target.row(static_cast<std::uint32_t>(y)) + x0, length);
    auto yi = static_cast<std::int32_t>(y);
    auto xi = static_cast<std::int32_t>(x0);
    // Decided per row: a soft clip with whole left and right edges needs the slower path only in
    // its partly covered top and bottom rows.
    if (clip_is_full(clip, yi, xi, length)) {
      fill_row(dst, pixel);
      continue;
    }
    // Starting from 255 makes the buffer hold the clip's own coverage after apply_row. The refill
    // is needed for each row because the multiplication is done in place.
    coverage_.assign(length, 255);
    clip.apply_row(yi, xi, coverage_);
    replace_row_solid(dst, pixel, coverage_);
  }
}

void Compositor::replace_span(PixmapMut& target, const CoverageSpan& span, const ClipMask& clip,
                              std::span<const std::uint32_t> src) {
  // Clipping changes coverage values but not their number, so src, with one pixel per byte of the
  // span, still lines up with cov and dst.
  std::span<const std::uint8_t> cov = clipped(span, clip);
  std::span<std::uint32_t> dst(target.row(span.y) + span.x, cov.size());
  replace_row(dst, src, cov);
}

}  // namespace tovu_gfx::raster
