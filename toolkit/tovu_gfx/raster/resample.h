#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu_gfx::raster::resample {

// An output position between two source pixels; `weight` is hi's share in 256ths.
struct Tap {
  std::size_t lo = 0;
  std::size_t hi = 0;
  std::uint32_t weight = 0;

  friend bool operator==(const Tap&, const Tap&) = default;
};

// Taps for output positions [start, end) of an enlargement by `factor`, with source indices
// clamped to [0, largest]. Appends to `out` after clearing it.
void taps(std::size_t start, std::size_t end, std::size_t factor, std::size_t largest,
          std::vector<Tap>& out);

// Appends one interpolated premultiplied pixel per tap to `out`.
void grow(std::span<const std::uint32_t> src, std::span<const Tap> taps,
          std::vector<std::uint32_t>& out);

// The same into a row of exactly one pixel per tap.
void grow_into(std::span<const std::uint32_t> src, std::span<const Tap> taps,
               std::span<std::uint32_t> out);

// Taps as three arrays of 32-bit lanes, for enlarging many rows with the same taps. A block
// of eight taps whose pixels all lie among the eight from its `near` index holds those pixels'
// offsets from it in lo and hi, and the others their indices, with `near` -1.
struct LaneTaps {
  std::vector<std::int32_t> lo, hi, weight;
  std::vector<std::int64_t> near;
};

// grow_into for `rows` rows of `src` (rows `src_stride` apart) into rows of `out` (`out_stride`
// apart), all with the same taps; `lanes` is scratch that keeps its room. Every source index
// must fit 31 bits, and every row, the last one too, must hold `src_stride` readable pixels:
// blocks of taps load eight neighbours at once anywhere within them.
void grow_rows(const std::uint32_t* src, std::size_t src_stride, std::size_t rows,
               std::span<const Tap> taps, std::uint32_t* out, std::size_t out_stride,
               LaneTaps& lanes);

// Interpolates two whole rows with one weight (the vertical pass of an enlargement).
void mix_rows(std::span<const std::uint32_t> lo, std::span<const std::uint32_t> hi,
              std::uint32_t weight, std::span<std::uint32_t> out);

}  // namespace tovu_gfx::raster::resample
