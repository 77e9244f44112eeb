/*
 * Turns a rounded caster and its shadow settings into one coverage byte per pixel, either outside
 * the caster or, for an inset shadow, within it. box_shadow asks place for the coverage; place
 * rebases the caster near the origin and reuses a stored result where it can, and compute does the
 * drawing on a miss or when the shadow cannot be cached. compute combines two float grids over one
 * extent, caster and shadow shape, each filled by hard_values or by the blur. These grids are
 * members that later calls overwrite.
 */
#include "tovu_gfx/raster/coverage_byte.h"
#include "tovu_gfx/raster/shadow_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tovu_gfx::raster {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;
using tovu_core::geom::Vec2;

bool has_area(const Rect& r) { return r.width() > 0 && r.height() > 0; }

bool is_finite(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) &&
         std::isfinite(r.max.y);
}

// Adds in 64 bits and clamps, so a shift past the 32-bit range sticks at its end instead of
// wrapping round.
std::int32_t add_saturating(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
}

void reset_empty(CoverageBuffer& out) { out.reset(PixelRect{}); }

}  // namespace

// The two buffers must be distinct, since out is reset before cached is read.
void copy_translated(const CoverageBuffer& cached, std::int32_t dx, std::int32_t dy,
                     const PixelRect& clip, CoverageBuffer& out) {
  const PixelRect& src = cached.rect();
  PixelRect moved{add_saturating(src.x0, dx), add_saturating(src.y0, dy),
                  add_saturating(src.x1, dx), add_saturating(src.y1, dy)};
  PixelRect bounds = moved.intersect(clip);
  if (bounds.is_empty() || src.is_empty()) {
    reset_empty(out);
    return;
  }
  out.reset(bounds);
  auto rows = out.rows_mut();
  const auto width = static_cast<std::size_t>(bounds.width());
  for (std::int32_t y = bounds.y0; y < bounds.y1; ++y) {
    // Offsets are taken from the moved rectangle, not the clipped one. With cached columns 0 to
    // 10, dx 5 and a clip starting at 8, moved spans 5 to 15, so copying starts at source column 3
    // and takes 7 bytes.
    auto src_row = static_cast<std::size_t>(std::int64_t{y} - moved.y0);
    auto src_col = static_cast<std::size_t>(std::int64_t{bounds.x0} - moved.x0);
    const std::uint8_t* from = cached.row(src_row) + src_col;
    std::copy(from, from + width, rows.data() + static_cast<std::size_t>(y - bounds.y0) * width);
  }
}

// Rasterises without blur into shape_buffer_, then spreads the bytes over the whole extent as
// floats from 0 to 1; pixels the shape doesn't reach stay 0. With record_spans, each row also gets
// the columns, relative to the extent, from its first 255 byte to just past its last, or {0, 0} if
// it has none.
void ShadowCoverage::hard_values(const RoundedRect& rr, const PixelRect& extent,
                                 std::vector<float>& out, bool record_spans) {
  const auto width = static_cast<std::size_t>(extent.width());
  const auto height = static_cast<std::size_t>(extent.height());
  out.assign(width * height, 0.0f);
  if (record_spans) full_spans_.assign(height, {0, 0});
  shape_coverage_.rounded_rect(rr, extent, shape_buffer_);
  const PixelRect& b = shape_buffer_.rect();
  if (b.is_empty()) return;
  for (std::int32_t y = b.y0; y < b.y1; ++y) {
    const auto r = static_cast<std::size_t>(y - b.y0);
    const auto [s, e] = shape_buffer_.span(r);
    const std::uint8_t* src = shape_buffer_.row(r);
    // The rasterised rectangle can start inside the extent, so rows and columns are shifted from
    // one to the other. The spans below need the same col0 shift.
    const auto out_row = static_cast<std::size_t>(y - extent.y0);
    const auto col0 = static_cast<std::size_t>(b.x0 - extent.x0);
    float* dst = out.data() + out_row * width + col0;
    std::size_t first_full = 0, end_full = 0;
    bool seen_full = false;
    for (std::size_t c = s; c < e; ++c) {
      dst[c] = static_cast<float>(src[c]) / 255.0f;
      if (src[c] == 255) {
        if (!seen_full) first_full = c;
        seen_full = true;
        end_full = c + 1;
      }
    }
    if (record_spans && seen_full) {
      full_spans_[out_row] = {static_cast<std::uint32_t>(col0 + first_full),
                              static_cast<std::uint32_t>(col0 + end_full)};
    }
  }
}

void ShadowCoverage::compute(const RoundedRect& caster, const BoxShadow& shadow,
                             const PixelRect& clip, CoverageBuffer& out) {
  // Sigma is half the blur. A negative or non-finite blur counts as 0, which selects the
  // hard-edged path.
  const float sigma = std::isfinite(shadow.blur) ? std::max(shadow.blur, 0.0f) / 2 : 0.0f;
  const RoundedRect moved{caster.rect.translate(shadow.offset), caster.radii};
  const double three_sigma = 3.0 * static_cast<double>(sigma);

  PixelRect extent;
  bool blurred_values = false;
  if (!shadow.inset) {
    RoundedRect shape = moved.expand(shadow.spread);
    if (!has_area(shape.rect) || !has_area(caster.rect)) return reset_empty(out);
    // The blur is cut off three sigmas out. With blur 8, sigma is 4 and the reach 12, so a shape
    // from x 10.5 to 20 gives columns -2 to 32.
    extent = PixelRect{floor_i32(shape.rect.min.x - three_sigma), floor_i32(shape.rect.min.y - three_sigma),
                       ceil_i32(shape.rect.max.x + three_sigma), ceil_i32(shape.rect.max.y + three_sigma)}
                 .intersect(clip);
    if (extent.is_empty()) return reset_empty(out);
    // The caster's full spans go to the blur below: there 1 - caster is exactly 0, so the product
    // is 0 whatever the shape value.
    hard_values(caster, extent, caster_values_, true);
    if (sigma > 0) {
      blurred_.set(shape, sigma);
      blurred_.values(extent, full_spans_, shape_values_);
      blurred_values = true;
    } else {
      hard_values(shape, extent, shape_values_, false);
    }
  } else {
    // A positive spread shrinks the inset hole. The extent is just the caster's box, as the
    // product with the caster is 0 beyond it.
    RoundedRect shape = moved.expand(-shadow.spread);
    if (!has_area(caster.rect)) return reset_empty(out);
    extent = PixelRect{floor_i32(caster.rect.min.x), floor_i32(caster.rect.min.y),
                       ceil_i32(caster.rect.max.x), ceil_i32(caster.rect.max.y)}
                 .intersect(clip);
    if (extent.is_empty()) return reset_empty(out);
    hard_values(caster, extent, caster_values_, false);
    const auto n = static_cast<std::size_t>(extent.width() * extent.height());
    // When the spread has closed the hole, zeros make 1 - shape equal 1, so the shadow fills the
    // whole caster.
    if (!has_area(shape.rect)) {
      shape_values_.assign(n, 0.0f);
    } else if (sigma > 0) {
      blurred_.set(shape, sigma);
      blurred_.values(extent, {}, shape_values_);
      blurred_values = true;
    } else {
      hard_values(shape, extent, shape_values_, false);
    }
  }

  out.reset(extent);
  auto bytes = out.rows_mut();
  const auto width = static_cast<std::size_t>(extent.width());
  const auto height = static_cast<std::size_t>(extent.height());
  // Blurred values repeat down the flat rows, but the caster may still differ there, so the loop
  // compares caster rows before copying bytes. The run's first row is always computed, as it is
  // the copies' source.
  BlurredRoundedRect::Range flat = blurred_values ? blurred_.flat_rows() : BlurredRoundedRect::Range{};
  for (std::size_t row = 0; row < height; ++row) {
    const float* caster_row = caster_values_.data() + row * width;
    std::uint8_t* dst = bytes.data() + row * width;
    // Inside the flat run a row whose caster matches the run's first row repeats its bytes.
    if (row > flat.first && row < flat.end &&
        std::memcmp(caster_row, caster_values_.data() + flat.first * width, width * sizeof(float)) == 0) {
      std::memcpy(dst, bytes.data() + flat.first * width, width);
      continue;
    }
    const float* shape_row = shape_values_.data() + row * width;
    for (std::size_t c = 0; c < width; ++c) {
      float v = shadow.inset ? (1.0f - shape_row[c]) * caster_row[c] : shape_row[c] * (1.0f - caster_row[c]);
      dst[c] = coverage_byte(static_cast<double>(v));
    }
  }
}

void ShadowCoverage::box_shadow(const RoundedRect& caster, const BoxShadow& shadow,
                                const PixelRect& clip, CoverageBuffer& out) {
  const PlacedShadow placed = place(caster, shadow, clip, out);
  if (placed.coverage != &out) {
    copy_translated(*placed.coverage, placed.dx, placed.dy, clip, out);
  }
}

// Returns the coverage with the shift that puts it in place. Cached coverage is unclipped and
// belongs to the cache, so use it before a later miss can evict it.
PlacedShadow ShadowCoverage::place(const RoundedRect& caster, const BoxShadow& shadow,
                                   const PixelRect& clip, CoverageBuffer& out) {
  Rect estimate = caster.rect;
  if (!shadow.inset) {
    // One and a half blurs equal the three sigmas compute uses: blur 8 gives 12 in both.
    float pad = std::isfinite(shadow.blur) ? std::max(shadow.blur, 0.0f) * 1.5f : 0.0f;
    Rect grown = RoundedRect{caster.rect.translate(shadow.offset), caster.radii}.expand(shadow.spread).rect;
    estimate = {{grown.min.x - pad, grown.min.y - pad}, {grown.max.x + pad, grown.max.y + pad}};
  }
  const double ox = std::floor(static_cast<double>(caster.rect.min.x));
  const double oy = std::floor(static_cast<double>(caster.rect.min.y));
  // Below this size a float holds every whole number exactly, so the origin converts without
  // rounding and fits the 32-bit shift.
  constexpr double limit = 16777216.0;  // 2^24
  bool cacheable = is_finite(caster.rect) && is_finite(estimate) && std::fabs(ox) < limit &&
                   std::fabs(oy) < limit;
  if (cacheable) {
    double w = std::max(std::ceil(static_cast<double>(estimate.max.x)) - std::floor(static_cast<double>(estimate.min.x)), 0.0);
    double h = std::max(std::ceil(static_cast<double>(estimate.max.y)) - std::floor(static_cast<double>(estimate.min.y)), 0.0);
    // Caps an entry at 1024 × 1024 pixels or the same area in another shape.
    cacheable = w * h <= 1048576.0;
  }
  if (!cacheable) {
    compute(caster, shadow, clip, out);
    return {&out, 0, 0};
  }

  const Vec2 origin{static_cast<float>(ox), static_cast<float>(oy)};
  // Only the fraction of the position stays: a left edge at 10.25 becomes 0.25 with shift 10, and
  // -0.25 becomes 0.75 with shift -1. Casters a whole number of pixels apart can thus share an
  // entry.
  RoundedRect local{caster.rect.translate({-origin.x, -origin.y}), caster.radii};
  std::array<std::uint32_t, 13> key{};
  const float words[12] = {local.rect.min.x, local.rect.min.y, local.rect.max.x, local.rect.max.y,
                           local.radii[0],   local.radii[1],   local.radii[2],   local.radii[3],
                           shadow.offset.x,  shadow.offset.y,  shadow.blur,      shadow.spread};
  // Comparing bits lets a NaN blur match itself, while 0 and -0 count as different keys.
  for (int i = 0; i < 12; ++i) key[i] = std::bit_cast<std::uint32_t>(words[i]);
  key[12] = shadow.inset ? 1 : 0;

  const CachedShadow* hit = nullptr;
  for (const CachedShadow& c : cached_) {
    if (c.key == key) {
      hit = &c;
      break;
    }
  }
  if (!hit) {
    CachedShadow entry;
    // The entry stored longest ago goes first; a hit doesn't renew its place. Its object is taken
    // over for the new result.
    if (cached_.size() == CACHE_SIZE) {
      entry = std::move(cached_.front());
      cached_.pop_front();
    }
    entry.key = key;
    // Computed without the clip, which isn't in the key, so the entry serves any later clip.
    compute(local, shadow, PixelRect::unbounded(), entry.coverage);
    cached_.push_back(std::move(entry));
    hit = &cached_.back();
  }
  return {&hit->coverage, static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy)};
}

}  // namespace tovu_gfx::raster
