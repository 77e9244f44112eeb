#include "tovu_gfx/raster/box_blur.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "tovu_gfx/raster/vector_route.h"
#include "tovu_gfx/stop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovu_gfx::raster {
namespace {

inline std::uint32_t channel(std::uint32_t px, int c) { return (px >> (8 * c)) & 0xFF; }

#if defined(__SSE2__)
// One pixel's channels as four 32-bit lanes, blue first.
inline __m128i widen(std::uint32_t px) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px)), zero), zero);
}

// NarrowDivider in every lane, then the four quotients (each at most 255) packed into a pixel.
struct LaneDivider {
  __m128i multiplier;
  __m128i shift;
  __m128i bias;
  LaneDivider(const NarrowDivider& d, std::uint32_t b)
      : multiplier(_mm_set1_epi32(static_cast<int>(d.multiplier))),
        shift(_mm_cvtsi32_si128(d.shift)),
        bias(_mm_set1_epi32(static_cast<int>(b))) {}
  std::uint32_t operator()(__m128i sum) const {
    const __m128i n = _mm_add_epi32(sum, bias);
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, multiplier), shift);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), multiplier), shift);
    __m128i q = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    q = _mm_packs_epi32(q, q);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
  }
};
#endif

}  // namespace

BoxPasses box_passes(float sigma) {
  float s = 12.0f * sigma * sigma;
  auto wl = static_cast<std::int64_t>(std::trunc(std::sqrt(s / 3.0f + 1.0f)));
  if (wl % 2 == 0) wl -= 1;
  if (wl < 2) wl = 1;
  float wf = static_cast<float>(wl);
  float mf = std::trunc((s - 3.0f * wf * wf - 12.0f * wf - 9.0f) / (-4.0f * wf - 4.0f));
  std::int64_t m = std::isnan(mf) ? 0 : static_cast<std::int64_t>(std::clamp(mf, 0.0f, 3.0f));
  BoxPasses passes{};
  for (int p = 0; p < 3; ++p) passes.widths[p] = static_cast<std::size_t>(p < m ? wl : wl + 2);
  return passes;
}

std::size_t BoxBlur::scale_for(float radius) {
  if (!(radius >= 8.0f)) return 1;
  for (std::size_t k : {16u, 8u, 4u}) {
    if (radius / static_cast<float>(k) >= 4.0f) return k;
  }
  return 2;
}

void BoxBlur::box_rows(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                       std::size_t b) {
  const auto last = static_cast<std::int64_t>(w) - 1;
  const BoxDivider div(static_cast<std::uint32_t>(2 * b + 1));
  const auto ib = static_cast<std::int64_t>(b);
  row_copy_.resize(w);
  for (std::size_t y = 0; y < h; ++y) {
    std::uint32_t* row = img.data() + y * w;
    std::copy(row, row + w, row_copy_.begin());
    auto at = [&](std::int64_t i) { return row_copy_[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, last))]; };
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (std::int64_t j = -ib; j <= ib; ++j) {
      std::uint32_t px = at(j);
      for (int c = 0; c < 4; ++c) sum[c] += channel(px, c);
    }
    for (std::int64_t x = 0; x <= last; ++x) {
      std::uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= div(sum[c] + static_cast<std::uint32_t>(b)) << (8 * c);
      row[x] = out;
      std::uint32_t add = at(x + ib + 1), sub = at(x - ib);
      for (int c = 0; c < 4; ++c) sum[c] = sum[c] + channel(add, c) - channel(sub, c);
    }
  }
}

void BoxBlur::box_columns(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                          std::size_t b) {
  const auto last = static_cast<std::int64_t>(h) - 1;
  const BoxDivider div(static_cast<std::uint32_t>(2 * b + 1));
  const auto ib = static_cast<std::int64_t>(b);
  copy_.assign(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(w * h));
  column_sums_.assign(4 * w, 0);
  auto row_at = [&](std::int64_t y) {
    return copy_.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, last)) * w;
  };
  for (std::int64_t j = -ib; j <= ib; ++j) {
    const std::uint32_t* src = row_at(j);
    for (std::size_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) column_sums_[4 * x + c] += channel(src[x], c);
  }
  for (std::int64_t y = 0; y <= last; ++y) {
    std::uint32_t* out = img.data() + static_cast<std::size_t>(y) * w;
    const std::uint32_t* add = row_at(y + ib + 1);
    const std::uint32_t* sub = row_at(y - ib);
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t* sum = &column_sums_[4 * x];
      std::uint32_t px = 0;
      for (int c = 0; c < 4; ++c) {
        px |= div(sum[c] + static_cast<std::uint32_t>(b)) << (8 * c);
        sum[c] = sum[c] + channel(add[x], c) - channel(sub[x], c);
      }
      out[x] = px;
    }
  }
}

#if defined(__SSE2__)
void BoxBlur::box_rows_sse2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                            std::size_t b) {
  const LaneDivider div(NarrowDivider(static_cast<std::uint32_t>(2 * b + 1)),
                        static_cast<std::uint32_t>(b));
  // The row with its edge pixels repeated b times to the left and b + 1 to the right, so the
  // window never needs clamping.
  row_copy_.resize(w + 2 * b + 1);
  for (std::size_t y = 0; y < h; ++y) {
    std::uint32_t* row = img.data() + y * w;
    std::fill(row_copy_.begin(), row_copy_.begin() + static_cast<std::ptrdiff_t>(b), row[0]);
    std::copy(row, row + w, row_copy_.begin() + static_cast<std::ptrdiff_t>(b));
    std::fill(row_copy_.begin() + static_cast<std::ptrdiff_t>(b + w), row_copy_.end(), row[w - 1]);
    const std::uint32_t* padded = row_copy_.data();
    __m128i sum = _mm_setzero_si128();
    for (std::size_t j = 0; j <= 2 * b; ++j) sum = _mm_add_epi32(sum, widen(padded[j]));
    for (std::size_t x = 0; x < w; ++x) {
      row[x] = div(sum);
      sum = _mm_sub_epi32(_mm_add_epi32(sum, widen(padded[x + 2 * b + 1])), widen(padded[x]));
    }
  }
}

void BoxBlur::box_columns_sse2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                               std::size_t b) {
  const auto last = static_cast<std::int64_t>(h) - 1;
  const LaneDivider div(NarrowDivider(static_cast<std::uint32_t>(2 * b + 1)),
                        static_cast<std::uint32_t>(b));
  const auto ib = static_cast<std::int64_t>(b);
  copy_.assign(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(w * h));
  column_sums_.assign(4 * w, 0);
  auto* sums = reinterpret_cast<__m128i*>(column_sums_.data());
  auto row_at = [&](std::int64_t y) {
    return copy_.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, last)) * w;
  };
  for (std::int64_t j = -ib; j <= ib; ++j) {
    const std::uint32_t* src = row_at(j);
    for (std::size_t x = 0; x < w; ++x) {
      _mm_storeu_si128(sums + x, _mm_add_epi32(_mm_loadu_si128(sums + x), widen(src[x])));
    }
  }
  for (std::int64_t y = 0; y <= last; ++y) {
    std::uint32_t* out = img.data() + static_cast<std::size_t>(y) * w;
    const std::uint32_t* add = row_at(y + ib + 1);
    const std::uint32_t* sub = row_at(y - ib);
    for (std::size_t x = 0; x < w; ++x) {
      __m128i sum = _mm_loadu_si128(sums + x);
      out[x] = div(sum);
      sum = _mm_sub_epi32(_mm_add_epi32(sum, widen(add[x])), widen(sub[x]));
      _mm_storeu_si128(sums + x, sum);
    }
  }
}
#endif

void BoxBlur::blur_in_place(std::size_t width, std::size_t height, Buffer which, float sigma) {
  if (width == 0 || height == 0) return;
  std::vector<std::uint32_t>& img = which == Buffer::Pixels ? pixels_ : small_;
  BoxPasses passes = box_passes(sigma);
  for (std::size_t box : passes.widths) {
    std::size_t b = (box - 1) / 2;
    if (b == 0) continue;
#if defined(__SSE2__)
    if (vector_route() != VectorRoute::Plain && 2 * b + 1 < NarrowDivider::kMaxDivisor) {
      box_rows_sse2(img, width, height, b);
      box_columns_sse2(img, width, height, b);
      continue;
    }
#endif
    box_rows(img, width, height, b);
    box_columns(img, width, height, b);
  }
}

std::span<const std::uint32_t> BoxBlur::blur_region(const Pixmap& pixmap,
                                                    const PixelRect& region, float radius) {
  return blur_region(pixmap.pixels, pixmap.width, pixmap.height, region, radius);
}

std::span<const std::uint32_t> BoxBlur::blur_region(std::span<const std::uint32_t> source,
                                                    std::uint32_t width, std::uint32_t height,
                                                    const PixelRect& region, float radius) {
  struct {
    const std::uint32_t* pixels_data;
    std::uint32_t width, height;
  } pixmap{source.data(), width, height};
  const std::size_t w = static_cast<std::size_t>(region.width());
  const std::size_t h = static_cast<std::size_t>(region.height());
  const std::size_t k = scale_for(radius);

  pixels_.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    std::int64_t sy = std::int64_t{region.y0} + static_cast<std::int64_t>(y);
    if (sy < 0 || sy >= pixmap.height) {
      stop_program(fmt::format("row {} is outside the height {}", sy, pixmap.height));
    }
    if (w > 0 && (region.x0 < 0 || std::int64_t{region.x1} > pixmap.width)) {
      stop_program(fmt::format("columns {}..{} are outside the width {}", region.x0, region.x1,
                               pixmap.width));
    }
    const std::uint32_t* src =
        pixmap.pixels_data + static_cast<std::size_t>(sy) * pixmap.width + region.x0;
    std::copy(src, src + w, pixels_.begin() + static_cast<std::ptrdiff_t>(y * w));
  }
  if (w == 0 || h == 0) return {pixels_.data(), 0};

  if (k == 1) {
    blur_in_place(w, h, Buffer::Pixels, radius);
    return pixels_;
  }

  const std::size_t sw = (w + k - 1) / k, sh = (h + k - 1) / k;
  small_.resize(sw * sh);
  // Block means. Channels 0 and 2 share one word and 1 and 3 the other: a block holds at most
  // 16 × 16 pixels, and 256 × 255 fits the 16-bit lanes, so the sums never carry across.
  const BoxDivider whole_block(static_cast<std::uint32_t>(k * k));
  for (std::size_t by = 0; by < sh; ++by) {
    std::size_t y_end = std::min(h, (by + 1) * k);
    for (std::size_t bx = 0; bx < sw; ++bx) {
      std::size_t x_end = std::min(w, (bx + 1) * k);
      std::uint32_t even = 0, odd = 0;
      for (std::size_t y = by * k; y < y_end; ++y) {
        const std::uint32_t* row = pixels_.data() + y * w;
        for (std::size_t x = bx * k; x < x_end; ++x) {
          even += row[x] & 0x00FF00FFu;
          odd += (row[x] >> 8) & 0x00FF00FFu;
        }
      }
      auto n = static_cast<std::uint32_t>((y_end - by * k) * (x_end - bx * k));
      const BoxDivider div = n == k * k ? whole_block : BoxDivider(n);
      const std::uint32_t half = n / 2;
      small_[by * sw + bx] = div((even & 0xFFFF) + half) | div((odd & 0xFFFF) + half) << 8 |
                             div((even >> 16) + half) << 16 | div((odd >> 16) + half) << 24;
    }
  }

  const float kf = static_cast<float>(k);
  float rest = radius * radius - (kf * kf / 6.0f + (kf * kf - 1.0f) / 12.0f);
  blur_in_place(sw, sh, Buffer::Small, std::sqrt(std::max(rest, 0.0f)) / kf);

  resample::taps(0, w, k, sw - 1, taps_);
  wide_.clear();
  wide_.reserve(w * sh);
  for (std::size_t y = 0; y < sh; ++y) {
    resample::grow(std::span<const std::uint32_t>(small_.data() + y * sw, sw), taps_, wide_);
  }
  resample::taps(0, h, k, sh - 1, taps_);
  for (std::size_t y = 0; y < h; ++y) {
    const resample::Tap& t = taps_[y];
    resample::mix_rows(std::span<const std::uint32_t>(wide_.data() + t.lo * w, w),
                       std::span<const std::uint32_t>(wide_.data() + t.hi * w, w), t.weight,
                       std::span<std::uint32_t>(pixels_.data() + y * w, w));
  }
  return pixels_;
}

}  // namespace tovu_gfx::raster
