/*
 * Blurs a rectangle of 32-bit pixels with three box passes that stand in for a Gaussian. A small
 * radius blurs a copy of the region directly. A larger one averages the source into k × k blocks,
 * blurs that reduced image by a smaller deviation, then enlarges it, across first and then down.
 * The stages hand over through the object's buffers: small_ holds the reduced image, wide_ the
 * same rows at full width, and pixels_ the result that is returned. The vector route is chosen at
 * run time, and a route that declines a pass leaves it to the next one.
 */
#include "tovu_gfx/raster/box_blur.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovu_gfx/vector_route.h"
#include "tovu_gfx/stop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TOVU_AVX2 1
#endif

namespace tovu_gfx::raster {
namespace {

#if defined(__SSE2__)
// The rounded mean of a whole k × k block, k even and k² a power of two up to 256: sums in
// 16-bit lanes two pixels side by side (at most 128 × 255 each, 256 × 255 + 128 joined), then
// the division as a shift.
inline std::uint32_t block_mean_sse2(const std::uint32_t* top, std::size_t stride, std::size_t k,
                                     int log2_count) {
  // Needs k full rows and columns readable from `top`, since each load takes two pixels. With k =
  // 4 a channel sum of 100 gives (100 + 8) >> 4 = 6.
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (std::size_t y = 0; y < k; ++y) {
    const std::uint32_t* row = top + y * stride;
    for (std::size_t x = 0; x < k; x += 2) {
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
      acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(two, zero));
    }
  }
  __m128i sum = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
  sum = _mm_add_epi16(sum, _mm_set1_epi16(static_cast<short>(1 << (log2_count - 1))));
  // The shift must be logical: a joined sum can reach 65408, which a signed shift would treat as
  // negative.
  sum = _mm_srl_epi16(sum, _mm_cvtsi32_si128(log2_count));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}
#endif

#if defined(TOVU_AVX2)
// Two neighbouring 4 × 4 blocks' rounded means a step, as block_mean_sse2 computes each:
// 16-bit sums of at most 16 × 255 plus the rounding, then the shift by 4.
__attribute__((target("avx2"))) void block_means4_avx2(const std::uint32_t* top, std::size_t stride,
                                                       std::size_t blocks, std::uint32_t* out) {
  // Steps by two blocks, so an odd `blocks` would leave the last one unwritten; the caller passes
  // an even count. Each row load reads eight pixels, four for each block.
  for (std::size_t b = 0; b + 2 <= blocks; b += 2, top += 8, out += 2) {
    __m256i first = _mm256_setzero_si256(), second = _mm256_setzero_si256();
    for (std::size_t y = 0; y < 4; ++y) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + y * stride));
      first = _mm256_add_epi16(first, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
      second = _mm256_add_epi16(second, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    }
    // [first 0+2, first 1+3 | second 0+2, second 1+3], then each half's two pixels summed.
    __m256i sum = _mm256_add_epi16(_mm256_permute2x128_si256(first, second, 0x20),
                                   _mm256_permute2x128_si256(first, second, 0x31));
    // The byte shift works inside each 128-bit half, so the two blocks never mix.
    sum = _mm256_add_epi16(sum, _mm256_srli_si256(sum, 8));
    sum = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(8)), 4);
    const __m256i packed = _mm256_packus_epi16(sum, sum);
    out[0] = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(packed));
    out[1] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
  }
}
#endif

}  // namespace

// Picks two neighbouring odd widths, wl and wl + 2, and gives the first m passes the smaller, so
// that the summed variance comes near sigma². For sigma = 2, s is 48, the root 4.12 becomes 4 and
// then 3, and mf is 1.5 cut to 1, giving widths 3, 5, 5. For sigma = 0 all three are 1.
BoxPasses box_passes(float sigma) {
  float s = 12.0f * sigma * sigma;
  auto wl = static_cast<std::int64_t>(std::trunc(std::sqrt(s / 3.0f + 1.0f)));
  // Widths stay odd so that a box has a centre pixel and the blur does not shift the image.
  if (wl % 2 == 0) wl -= 1;
  if (wl < 2) wl = 1;
  float wf = static_cast<float>(wl);
  float mf = std::trunc((s - 3.0f * wf * wf - 12.0f * wf - 9.0f) / (-4.0f * wf - 4.0f));
  std::int64_t m = std::isnan(mf) ? 0 : static_cast<std::int64_t>(std::clamp(mf, 0.0f, 3.0f));
  BoxPasses passes{};
  for (int p = 0; p < 3; ++p) passes.widths[p] = static_cast<std::size_t>(p < m ? wl : wl + 2);
  return passes;
}

Divider16 Divider16::find(std::uint32_t divisor) {
  if (divisor == 0 || divisor > 255) return {};
  for (int shift = 0; shift <= 16; ++shift) {
    // The reciprocal 2^(16 + shift) / divisor rounded up; for 3 at shift 0 it is 21846, which
    // already divides exactly.
    const std::uint64_t multiplier = ((std::uint64_t{1} << (16 + shift)) + divisor - 1) / divisor;
    // A larger shift only makes the multiplier larger, so no later candidate could fit 16 bits.
    // Divisor 1 ends here at once with 65536.
    if (multiplier > 0xFFFF) break;
    const Divider16 candidate{static_cast<std::uint16_t>(multiplier),
                              static_cast<std::uint8_t>(shift), true};
    // Every sum below 256 × the divisor, its quotient counted along rather than divided.
    bool exact = true;
    for (std::uint32_t n = 0, q = 0, r = 0; n < 256 * divisor && exact; ++n) {
      exact = candidate(n) == q;
      if (++r == divisor) r = 0, ++q;
    }
    if (exact) return candidate;
  }
  return {};
}

std::size_t BoxBlur::scale_for(float radius) {
  // Written as a negation so that a NaN radius also gives 1.
  if (!(radius >= 8.0f)) return 1;
  // Tries the largest factor first and keeps at least 4 reduced pixels of radius: 20 gives 1.25,
  // 2.5, then 5, so the factor is 4.
  for (std::size_t k : {16u, 8u, 4u}) {
    if (radius / static_cast<float>(k) >= 4.0f) return k;
  }
  return 2;
}
void BoxBlur::blur_in_place(std::size_t width, std::size_t height, Buffer which, float sigma) {
  if (width == 0 || height == 0) return;
  std::vector<std::uint32_t>& img = which == Buffer::Pixels ? pixels_ : small_;
  BoxPasses passes = box_passes(sigma);
  for (std::size_t box : passes.widths) {
    std::size_t b = (box - 1) / 2;
    if (b == 0) continue;
#if defined(__SSE2__)
    const VectorRoute route = vector_route();
    if (route != VectorRoute::Plain && 2 * b + 1 < NarrowDivider::kMaxDivisor) {
      const bool avx2 = route == VectorRoute::Avx2;
      // Does rows and columns together, and returns false before touching `img`, so the 32-bit
      // passes below can start from unchanged pixels.
      if (avx2 && box_pass16_avx2(img, width, height, b)) continue;
      // Rows must finish before columns, which read the row result. Either AVX2 pass may decline
      // alone, and only that one is then done by SSE2.
      if (!avx2 || !box_rows_avx2(img, width, height, b)) box_rows_sse2(img, width, height, b);
      if (!avx2 || !box_columns_avx2(img, width, height, b)) {
        box_columns_sse2(img, width, height, b);
      }
      continue;
    }
#endif
    box_rows(img, width, height, b);
    box_columns(img, width, height, b);
  }
}

std::span<const std::uint32_t> BoxBlur::blur_region(const Pixmap& pixmap, const PixelRect& region,
                                                    float radius) {
  return blur_region(pixmap.pixels, pixmap.width, pixmap.height, region, radius);
}

std::span<const std::uint32_t> BoxBlur::blur_region(std::span<const std::uint32_t> source,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const PixelRect& region, float radius) {
  return blur_region(source, width, height, region, radius, region);
}

std::span<const std::uint32_t> BoxBlur::blur_region(std::span<const std::uint32_t> source,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const PixelRect& region, float radius,
                                                    const PixelRect& needed) {
  struct {
    const std::uint32_t* pixels_data;
    std::uint32_t width, height;
  } pixmap{source.data(), width, height};
  const std::size_t w = static_cast<std::size_t>(region.width());
  const std::size_t h = static_cast<std::size_t>(region.height());
  const std::size_t k = scale_for(radius);

  // The bounds are tested before any source pixel is read. A region without columns still has its
  // rows tested.
  for (std::size_t y = 0; y < h; ++y) {
    std::int64_t sy = std::int64_t{region.y0} + static_cast<std::int64_t>(y);
    if (sy < 0 || sy >= pixmap.height) {
      stop_program(fmt::format("row {} is outside the height {}", sy, pixmap.height));
    }
    if (w > 0 && (region.x0 < 0 || std::int64_t{region.x1} > pixmap.width)) {
      stop_program(fmt::format("columns {}..{} are outside the width {}", region.x0, region.x1,
                               pixmap.width));
    }
  }
  pixels_.resize(w * h);
  if (w == 0 || h == 0) return {pixels_.data(), 0};
  const PixelRect want = needed.intersect_or_zero(region);
  // Nothing is wanted, so the buffer goes back at full size with unspecified contents.
  if (want.is_empty()) return pixels_;
  // The region's first pixel; its rows are `pixmap.width` apart.
  const std::uint32_t* in = pixmap.pixels_data +
                            static_cast<std::size_t>(region.y0) * pixmap.width +
                            static_cast<std::size_t>(region.x0);
  const std::size_t in_stride = pixmap.width;

  if (k == 1) {
    for (std::size_t y = 0; y < h; ++y) {
      std::copy(in + y * in_stride, in + y * in_stride + w,
                pixels_.begin() + static_cast<std::ptrdiff_t>(y * w));
    }
    blur_in_place(w, h, Buffer::Pixels, radius);
    return pixels_;
  }

  // Downscaled: the block means read the target itself, no copy of the region first.
  const std::size_t sw = (w + k - 1) / k, sh = (h + k - 1) / k;
  small_.resize(sw * sh);
  // Block means. Channels 0 and 2 share one word and 1 and 3 the other: a block holds at most
  // 16 × 16 pixels, and 256 × 255 fits the 16-bit lanes, so the sums never carry across.
  const BoxDivider whole_block(static_cast<std::uint32_t>(k * k));
  [[maybe_unused]] const bool vector = vector_route() != VectorRoute::Plain;
  [[maybe_unused]] const int log2_count = 2 * std::countr_zero(k);
  for (std::size_t by = 0; by < sh; ++by) {
    std::size_t y_end = std::min(h, (by + 1) * k);
    std::size_t bx = 0;
#if defined(__SSE2__)
    // The vector means divide by exactly k², so a bottom row of blocks cut short by the region
    // goes to the scalar loop.
    if (vector && y_end - by * k == k) {
#if defined(TOVU_AVX2)
      if (k == 4 && vector_route() == VectorRoute::Avx2) {
        // Whole pairs of 4-pixel blocks: w = 21 gives 4 blocks here, the next loop adds the fifth,
        // and the scalar loop averages the one leftover column.
        const std::size_t pairs = w / 8 * 2;
        block_means4_avx2(in + by * k * in_stride, in_stride, pairs, small_.data() + by * sw);
        bx = pairs;
      }
#endif
      for (; (bx + 1) * k <= w; ++bx) {
        small_[by * sw + bx] =
            block_mean_sse2(in + by * k * in_stride + bx * k, in_stride, k, log2_count);
      }
    }
#endif
    for (; bx < sw; ++bx) {
      std::size_t x_end = std::min(w, (bx + 1) * k);
      std::uint32_t even = 0, odd = 0;
      for (std::size_t y = by * k; y < y_end; ++y) {
        const std::uint32_t* row = in + y * in_stride;
        for (std::size_t x = bx * k; x < x_end; ++x) {
          even += row[x] & 0x00FF00FFu;
          odd += (row[x] >> 8) & 0x00FF00FFu;
        }
      }
      // The number of pixels really in the block, so an edge block is a mean of those alone and is
      // not darkened.
      auto n = static_cast<std::uint32_t>((y_end - by * k) * (x_end - bx * k));
      const BoxDivider div = n == k * k ? whole_block : BoxDivider(n);
      // Adding half rounds to nearest, and a quotient still cannot pass 255, so no channel spills
      // into the next byte.
      const std::uint32_t half = n / 2;
      small_[by * sw + bx] = div((even & 0xFFFF) + half) | div((odd & 0xFFFF) + half) << 8 |
                             div((even >> 16) + half) << 16 | div((odd >> 16) + half) << 24;
    }
  }

  const float kf = static_cast<float>(k);
  // Variances add, so the shares of the block mean, (k² − 1) / 12, and of the linear enlargement,
  // k² / 6, are taken out first. Dividing by k turns the rest into reduced pixels: radius 8 with k
  // = 2 leaves 63.08, whose root 7.94 becomes 3.97.
  float rest = radius * radius - (kf * kf / 6.0f + (kf * kf - 1.0f) / 12.0f);
  blur_in_place(sw, sh, Buffer::Small, std::sqrt(std::max(rest, 0.0f)) / kf);

  // Enlarged only over the wanted columns and rows: each pixel takes its own taps.
  const auto x0 = static_cast<std::size_t>(want.x0 - region.x0);
  const auto nw = static_cast<std::size_t>(want.width());
  // A blur of a region of the same size keeps both lists.
  if (!(column_taps_for_ == TapsFor{w, k})) {
    resample::taps(0, w, k, sw - 1, column_taps_);
    column_taps_for_ = {w, k};
  }
  wide_.resize(w * sh);  // every wanted pixel is written below
  // All sh rows are widened, though only in the wanted columns, because the row taps below may
  // refer to any of them. Output keeps its region-relative column, hence the offset x0 and the
  // stride w.
  resample::grow_rows(small_.data(), sw, sh, std::span(column_taps_).subspan(x0, nw),
                      wide_.data() + x0, w, lane_taps_);
  if (!(row_taps_for_ == TapsFor{h, k})) {
    resample::taps(0, h, k, sh - 1, row_taps_);
    row_taps_for_ = {h, k};
  }
  // Each wanted row mixes two widened rows, t.lo and t.hi, by its tap's weight. Pixels outside
  // `want` are not written and may hold values from an earlier call.
  for (auto y = static_cast<std::size_t>(want.y0 - region.y0);
       y < static_cast<std::size_t>(want.y1 - region.y0); ++y) {
    const resample::Tap& t = row_taps_[y];
    resample::mix_rows(std::span<const std::uint32_t>(wide_.data() + t.lo * w + x0, nw),
                       std::span<const std::uint32_t>(wide_.data() + t.hi * w + x0, nw), t.weight,
                       std::span<std::uint32_t>(pixels_.data() + y * w + x0, nw));
  }
  return pixels_;
}

}  // namespace tovu_gfx::raster
