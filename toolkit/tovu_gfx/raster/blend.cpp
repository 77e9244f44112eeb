#include "tovu_gfx/raster/blend.h"

#include <algorithm>
#include <cstring>

#include "tovu_gfx/raster/blend_mode_math.h"

namespace tovu_gfx::raster {

namespace {

// Rows shorter than this are not worth splitting into runs.
constexpr std::size_t SPLIT_MIN = 16;

std::uint32_t alpha(std::uint32_t p) {
  return p >> 24;
}

// Calls run(start, end, full) for each run of full and partial coverage.
template <class Run>
void for_each_run(std::span<const std::uint8_t> coverage, Run&& run) {
  std::size_t n = coverage.size();
  if (n < SPLIT_MIN) {
    run(std::size_t{0}, n, false);
    return;
  }
  std::size_t i = 0;
  while (i < n) {
    bool full = coverage[i] == 255;
    std::size_t end = i + run_length(coverage.subspan(i), full);
    run(i, end, full);
    i = end;
  }
}

std::uint32_t replace_pixel(std::uint32_t d, std::uint32_t s, std::uint32_t k) {
  if (k == 0) return d;
  if (k == 255) return s;
  return saturating_add(scale_pixel(s, k), scale_pixel(d, 255 - k));
}

}  // namespace

std::size_t run_length(std::span<const std::uint8_t> coverage, bool full) {
  const std::uint8_t* p = coverage.data();
  std::size_t n = coverage.size();
  std::size_t i = 0;
  // 32 bytes per step: a block continues the run when every byte agrees with `full`.
  for (; i + 32 <= n; i += 32) {
    unsigned agree = 0;
    for (std::size_t j = 0; j < 32; ++j) agree += (p[i + j] == 255) == full;
    if (agree != 32) break;
  }
  while (i < n && (p[i] == 255) == full) ++i;
  return i;
}

std::uint32_t blend_pixel(std::uint32_t dst, std::uint32_t src, std::uint8_t coverage,
                          BlendMode mode) {
  if (coverage == 0 || alpha(src) == 0) return dst;
  std::uint32_t s = coverage < 255 ? scale_pixel(src, coverage) : src;
  switch (mode) {
    case BlendMode::SrcOver:
      return alpha(s) == 255 ? s : source_over(dst, s);
    case BlendMode::Plus:
      return saturating_add(dst, s);
    default:
      return alpha(s) == 0 ? dst : blend_separable(mode, dst, s);
  }
}

void blend_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                     std::span<const std::uint8_t> coverage, BlendMode mode) {
  if (alpha(src) == 0) return;
  std::uint32_t* d = dst.data();
  const std::uint8_t* k = coverage.data();
  if (mode == BlendMode::SrcOver) {
    const std::uint32_t inverse = 255 - alpha(src);
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      if (full && inverse == 0) {
        std::fill(d + start, d + end, src);
      } else if (full) {
        for (std::size_t i = start; i < end; ++i) {
          d[i] = saturating_add(src, scale_pixel(d[i], inverse));
        }
      } else {
        for (std::size_t i = start; i < end; ++i) {
          if (k[i] == 0) continue;
          d[i] = source_over(d[i], scale_pixel(src, k[i]));
        }
      }
    });
    return;
  }
  if (mode == BlendMode::Plus) {
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      for (std::size_t i = start; i < end; ++i) {
        d[i] = saturating_add(d[i], full ? src : scale_pixel(src, k[i]));
      }
    });
    return;
  }
  std::size_t n = std::min(coverage.size(), dst.size());
  for (std::size_t i = 0; i < n; ++i) d[i] = blend_pixel(d[i], src, k[i], mode);
}

void blend_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
               std::span<const std::uint8_t> coverage, BlendMode mode) {
  std::uint32_t* d = dst.data();
  const std::uint32_t* s = src.data();
  const std::uint8_t* k = coverage.data();
  if (mode == BlendMode::SrcOver) {
    for_each_run(coverage, [&](std::size_t start, std::size_t end, bool full) {
      if (full) {
        std::uint32_t all = 0xFF000000u;
        for (std::size_t i = start; i < end; ++i) all &= s[i];
        if (all == 0xFF000000u) {
          std::memcpy(d + start, s + start, (end - start) * sizeof(std::uint32_t));
          return;
        }
      }
      for (std::size_t i = start; i < end; ++i) {
        if (alpha(s[i]) == 0 || k[i] == 0) continue;
        d[i] = source_over(d[i], k[i] == 255 ? s[i] : scale_pixel(s[i], k[i]));
      }
    });
    return;
  }
  std::size_t n = std::min({coverage.size(), src.size(), dst.size()});
  if (mode == BlendMode::Plus) {
    for (std::size_t i = 0; i < n; ++i) {
      if (alpha(s[i]) == 0) continue;
      d[i] = saturating_add(d[i], k[i] == 255 ? s[i] : scale_pixel(s[i], k[i]));
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) d[i] = blend_pixel(d[i], s[i], k[i], mode);
}

void replace_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                       std::span<const std::uint8_t> coverage) {
  std::size_t n = std::min(coverage.size(), dst.size());
  for (std::size_t i = 0; i < n; ++i) dst[i] = replace_pixel(dst[i], src, coverage[i]);
}

void replace_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
                 std::span<const std::uint8_t> coverage) {
  std::size_t n = std::min({coverage.size(), src.size(), dst.size()});
  for (std::size_t i = 0; i < n; ++i) dst[i] = replace_pixel(dst[i], src[i], coverage[i]);
}

}  // namespace tovu_gfx::raster
