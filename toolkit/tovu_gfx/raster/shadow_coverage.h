#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "tovu_core/geom/rounded_rect.h"
#include "tovu_gfx/display/shadow.h"
#include "tovu_gfx/raster/blurred_rounded_rect.h"
#include "tovu_gfx/raster/coverage_buffer.h"
#include "tovu_gfx/raster/shape_coverage.h"

namespace tovu_gfx::raster {

// A computed shadow kept for reuse: the coverage of a caster placed at a whole-pixel origin.
struct CachedShadow {
  CoverageBuffer coverage;
  // Caster rectangle minus its origin, radii, offset, blur, spread, inset flag, as bits.
  std::array<std::uint32_t, 13> key{};
};

// Copies `cached` moved by (dx, dy), cut to `clip`, into `out`.
void copy_translated(const CoverageBuffer& cached, std::int32_t dx, std::int32_t dy,
                     const PixelRect& clip, CoverageBuffer& out);

// A shadow's coverage and where it goes: pixel (x, y) of `coverage` lands on (x + dx, y + dy).
struct PlacedShadow {
  const CoverageBuffer* coverage = nullptr;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// Coverage of a device-space box shadow: the Gaussian-blurred shape, cut away under the
// caster (outer) or limited to it (inset).
class ShadowCoverage {
 public:
  static constexpr std::size_t CACHE_SIZE = 16;

  // Through the cache of recent shadows when the shadow is small and finite enough.
  void box_shadow(const tovu_core::geom::RoundedRect& caster, const BoxShadow& shadow,
                  const PixelRect& clip, CoverageBuffer& out);
  // As box_shadow, but a cached shadow is handed out in place instead of copied into `out`;
  // the caller cuts it to the clip.
  PlacedShadow place(const tovu_core::geom::RoundedRect& caster, const BoxShadow& shadow,
                     const PixelRect& clip, CoverageBuffer& out);
  void compute(const tovu_core::geom::RoundedRect& caster, const BoxShadow& shadow,
               const PixelRect& clip, CoverageBuffer& out);

  const std::deque<CachedShadow>& cached() const { return cached_; }

 private:
  void hard_values(const tovu_core::geom::RoundedRect& rr, const PixelRect& extent,
                   std::vector<float>& out, bool record_spans);

  BlurredRoundedRect blurred_;
  ShapeCoverage shape_coverage_;
  CoverageBuffer shape_buffer_;
  std::vector<float> shape_values_;
  std::vector<float> caster_values_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> full_spans_;
  std::deque<CachedShadow> cached_;
};

}  // namespace tovu_gfx::raster
