/*
 * Enlarges rows of packed 32-bit pixels by linear interpolation, with weights in 256ths. Output
 * positions are first turned into taps, a pair of source indices and a weight; the grow functions
 * apply these along a row, and mix_rows blends two whole rows under one weight. Vector loops take
 * full groups of pixels and lerp finishes the rest with the same rounding, so the bytes do not
 * depend on the route or on where a group ends. Tap indices are not checked when used: they must
 * fit the source row.
 */
#include "tovu_gfx/raster/resample.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/vector_route.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tovu_gfx::raster::resample {
namespace {

// Red and blue share one word and alpha and green the other: 255·256 + 128 fits 16 bits,
// so the two lanes never carry into each other.
inline std::uint32_t lerp(std::uint32_t lo, std::uint32_t hi, std::uint32_t w) {
  // w runs from 0 to 256 inclusive: 0 gives lo exactly and 256 gives hi. A larger w would wrap iw.
  std::uint32_t iw = 256 - w;
  // Adding 128 to each lane rounds to nearest. A channel going from 0 to 255 at w = 64 gives
  // (16320 + 128) >> 8 = 64.
  std::uint32_t rb = ((hi & 0x00FF00FF) * w + (lo & 0x00FF00FF) * iw + 0x00800080) >> 8;
  // Not shifted back: each result already sits in the high byte of its lane, where alpha and green
  // belong, so the mask below is enough.
  std::uint32_t ag = (((hi >> 8) & 0x00FF00FF) * w + ((lo >> 8) & 0x00FF00FF) * iw + 0x00800080);
  return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

}  // namespace

// Maps output pixel centres back to source positions. With factor 2, output 1 lies at 1.5 / 2 -
// 0.5 = 0.25, giving source pixels 0 and 1 with weight 64. Output 0 lies at -0.25, giving indices
// -1 and 0 with weight 192, and both clamp to pixel 0.
void taps(std::size_t start, std::size_t end, std::size_t factor, std::size_t largest,
          std::vector<Tap>& out) {
  out.clear();
  // Factor 0 counts as 1, which avoids a division by zero.
  float k = static_cast<float>(std::max<std::size_t>(factor, 1));
  // largest is the last valid source index, so positions beyond either end repeat the edge pixel.
  auto clamp_index = [largest](std::int64_t i) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(largest)));
  };
  for (std::size_t i = start; i < end; ++i) {
    float s = (static_cast<float>(i) + 0.5f) / k - 0.5f;
    float fl = std::floor(s);
    // Converting NaN to an integer is undefined, so it is replaced by index 0, and by weight 0
    // below.
    std::int64_t lo = std::isnan(fl) ? 0 : static_cast<std::int64_t>(fl);
    // Rounding can reach 256: with factor 512, output 255 lies at -1/1024, and 255.75 rounds up.
    // The blends accept that as all hi, so no carry into the index is needed.
    float w = std::isnan(fl) ? 0.0f : std::round((s - fl) * 256.0f);
    out.push_back({clamp_index(lo), clamp_index(lo + 1), static_cast<std::uint32_t>(w)});
  }
}

// Appends one pixel per tap after what out already holds. The resize may reallocate, so src must
// not point into out.
void grow(std::span<const std::uint32_t> src, std::span<const Tap> taps,
          std::vector<std::uint32_t>& out) {
  const std::size_t base = out.size();
  out.resize(base + taps.size());
  grow_into(src, taps, std::span<std::uint32_t>(out.data() + base, taps.size()));
}

// out needs room for at least taps.size() pixels.
void grow_into(std::span<const std::uint32_t> src, std::span<const Tap> taps,
               std::span<std::uint32_t> out) {
  std::uint32_t* o = out.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four taps at a time: their pixels gathered, each weight spread over its pixel's channels.
  if (vector_route() != VectorRoute::Plain) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i round = _mm_set1_epi16(128);
    // Products reach 255 · 256 = 65280, past the signed 16-bit range but exact as unsigned, so the
    // shift must be the logical one.
    auto mix = [&](__m128i a, __m128i b, __m128i w) {
      const __m128i iw = _mm_sub_epi16(full, w);
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b, w), _mm_mullo_epi16(a, iw)), round), 8);
    };
    // An unpacked register holds two pixels of four 16-bit channels, hence two weights, each
    // repeated four times.
    auto weights = [](const Tap& p, const Tap& q) {
      const auto wp = static_cast<short>(p.weight), wq = static_cast<short>(q.weight);
      return _mm_setr_epi16(wp, wp, wp, wp, wq, wq, wq, wq);
    };
    for (; i + 4 <= taps.size(); i += 4) {
      const Tap* t = taps.data() + i;
      const __m128i a =
          _mm_setr_epi32(static_cast<int>(src[t[0].lo]), static_cast<int>(src[t[1].lo]),
                         static_cast<int>(src[t[2].lo]), static_cast<int>(src[t[3].lo]));
      const __m128i b =
          _mm_setr_epi32(static_cast<int>(src[t[0].hi]), static_cast<int>(src[t[1].hi]),
                         static_cast<int>(src[t[2].hi]), static_cast<int>(src[t[3].hi]));
      const __m128i low =
          mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weights(t[0], t[1]));
      const __m128i high =
          mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weights(t[2], t[3]));
      // Unpacking split the pixels into 0, 1 and 2, 3; packing joins them in that order. The
      // values are at most 255, so saturation changes nothing.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(low, high));
    }
  }
#endif
  // Takes the last zero to three taps, or all of them on the plain route.
  for (; i < taps.size(); ++i) o[i] = lerp(src[taps[i].lo], src[taps[i].hi], taps[i].weight);
}

#if defined(__x86_64__)
namespace {
__attribute__((target("avx2"))) inline __m256i mix8(__m256i a, __m256i b, __m256i w, __m256i iw) {
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(b, w), _mm256_mullo_epi16(a, iw));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}
// mix_rows' SSE2 arithmetic eight pixels a step; unpacking and packing stay within each
// 128-bit half, so the pixels keep their order.
__attribute__((target("avx2"))) std::size_t mix_rows_avx2(const std::uint32_t* lo,
                                                          const std::uint32_t* hi,
                                                          std::uint32_t weight, std::uint32_t* out,
                                                          std::size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
  const __m256i iw = _mm256_set1_epi16(static_cast<short>(256 - weight));
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + i));
    const __m256i low = mix8(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), w, iw);
    const __m256i high = mix8(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), w, iw);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
  }
  // The number of pixels done, a multiple of 8; the caller finishes the rest.
  return i;
}
}  // namespace
#endif

#if defined(__x86_64__)
namespace {
// grow_into's arithmetic eight taps a step, the pixels picked from the eight near them (an
// enlargement's usual case) or else gathered, and each weight spread over its pixel's four
// channels as mix_rows spreads one.
__attribute__((target("avx2"))) std::size_t grow_avx2(const std::uint32_t* src,
                                                      const LaneTaps& lanes, std::size_t n,
                                                      std::uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
  const int* base = reinterpret_cast<const int*>(src);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.lo.data() + i));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.hi.data() + i));
    // One entry per block of eight taps. From 0 up it is the first pixel of an eight-pixel window,
    // and lo and hi are offsets into it; -1 means they are indices into the row.
    const std::int64_t near = lanes.near[i / 8];
    __m256i a, b;
    if (near >= 0) {
      const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + near));
      a = _mm256_permutevar8x32_epi32(pixels, lo);
      b = _mm256_permutevar8x32_epi32(pixels, hi);
    } else {
      // The gather takes signed 32-bit indices, scaled by 4 to bytes.
      a = _mm256_i32gather_epi32(base, lo, 4);
      b = _mm256_i32gather_epi32(base, hi, 4);
    }
    const __m256i w32 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.weight.data() + i));
    // Copies the weight into both 16-bit halves, 192 becoming 0x00C000C0; the unpacks then double
    // that to cover four channels. They work within 128-bit halves like the byte unpacks below, so
    // weights and pixels stay paired.
    const __m256i w = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
    const __m256i w_low = _mm256_unpacklo_epi32(w, w), w_high = _mm256_unpackhi_epi32(w, w);
    const __m256i low = mix8(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), w_low,
                             _mm256_sub_epi16(full, w_low));
    const __m256i high = mix8(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), w_high,
                              _mm256_sub_epi16(full, w_high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
  }
  return i;
}
}  // namespace
#endif

// Applies the same taps to every row, so the lane arrays are built once before the row loop.
// Strides count pixels, and lanes is scratch whose earlier contents do not matter.
void grow_rows(const std::uint32_t* src, std::size_t src_stride, std::size_t rows,
               std::span<const Tap> taps, std::uint32_t* out, std::size_t out_stride,
               LaneTaps& lanes) {
  const std::size_t n = taps.size();
#if defined(__x86_64__)
  if (vector_route() == VectorRoute::Avx2 && n >= 8) {
    lanes.lo.resize(n);
    lanes.hi.resize(n);
    lanes.weight.resize(n);
    lanes.near.resize(n / 8);
    for (std::size_t i = 0; i < n; ++i) {
      lanes.lo[i] = static_cast<std::int32_t>(taps[i].lo);
      lanes.hi[i] = static_cast<std::int32_t>(taps[i].hi);
      lanes.weight[i] = static_cast<std::int32_t>(taps[i].weight);
    }
    // Blocks whose pixels lie among eight that stay inside the row take offsets.
    for (std::size_t block = 0; block < n / 8; ++block) {
      std::size_t first = taps[8 * block].lo, last = first;
      for (std::size_t i = 8 * block; i < 8 * block + 8; ++i) {
        first = std::min({first, taps[i].lo, taps[i].hi});
        last = std::max({last, taps[i].lo, taps[i].hi});
      }
      // The permute reads just the low three bits of an index, so offsets must stay within 0..7.
      // The second test keeps the eight-pixel load inside the row: with a stride of 10, a block
      // starting at pixel 5 would read up to pixel 12, so it gathers instead.
      const bool near = last - first < 8 && first + 8 <= src_stride;
      lanes.near[block] = near ? static_cast<std::int64_t>(first) : -1;
      if (!near) continue;
      for (std::size_t i = 8 * block; i < 8 * block + 8; ++i) {
        lanes.lo[i] = static_cast<std::int32_t>(taps[i].lo - first);
        lanes.hi[i] = static_cast<std::int32_t>(taps[i].hi - first);
      }
    }
    for (std::size_t y = 0; y < rows; ++y) {
      const std::uint32_t* row = src + y * src_stride;
      std::uint32_t* o = out + y * out_stride;
      const std::size_t done = grow_avx2(row, lanes, n, o);
      // At most seven taps remain, read from taps with their row indices.
      for (std::size_t i = done; i < n; ++i)
        o[i] = lerp(row[taps[i].lo], row[taps[i].hi], taps[i].weight);
    }
    return;
  }
#endif
  for (std::size_t y = 0; y < rows; ++y) {
    // The source row's length only bounds the taps, which index inside it.
    const std::uint32_t* row = src + y * src_stride;
    grow_into(std::span<const std::uint32_t>(row, src_stride), taps,
              std::span<std::uint32_t>(out + y * out_stride, n));
  }
}

// Blends lo towards hi with one weight, 0 to 256, for the whole row. Both inputs must hold at
// least out.size() pixels, since out alone sets the length.
void mix_rows(std::span<const std::uint32_t> lo, std::span<const std::uint32_t> hi,
              std::uint32_t weight, std::span<std::uint32_t> out) {
  std::size_t i = 0;
#if defined(__x86_64__)
  if (vector_route() == VectorRoute::Avx2) {
    // The loops below carry on from i: 15 pixels are done as 8 here, then 4, then 3 by lerp.
    i = mix_rows_avx2(lo.data(), hi.data(), weight, out.data(), out.size());
  }
#endif
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes: hi·w + lo·(256 − w) + 128 stays below 2^16.
  if (vector_route() != VectorRoute::Plain) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i iw = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i round = _mm_set1_epi16(128);
    auto mix = [&](__m128i a, __m128i b) {
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(b, w), _mm_mullo_epi16(a, iw)), round), 8);
    };
    for (; i + 4 <= out.size(); i += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo.data() + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi.data() + i));
      const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i), _mm_packus_epi16(low, high));
    }
  }
#endif
  for (; i < out.size(); ++i) out[i] = lerp(lo[i], hi[i], weight);
}

}  // namespace tovu_gfx::raster::resample
