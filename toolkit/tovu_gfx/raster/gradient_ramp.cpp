/*
 * Turns gradient stops into pixels. GradientRamp::make builds sorted, premultiplied stops and
 * decides whether a table of 1/1024 steps is fine enough; resolve_positions then replaces a row of
 * positions by pixels in place, from that table when it may, else by finding the stops around each
 * run of positions. The table is built on the first row that needs it and kept, so the stops must
 * not change after that.
 */
#include "tovu_gfx/raster/gradient_ramp.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovu_gfx/raster/blend.h"
#include "tovu_gfx/vector_route.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tovu_gfx::raster {

namespace {

float clamp01(float v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;
}  // NaN gives 0

// Orders -0 before +0 like a total float order; NaN never reaches here.
bool offset_less(const RampStop& p, const RampStop& q) {
  if (p.offset == q.offset) return std::signbit(p.offset) && !std::signbit(q.offset);
  return p.offset < q.offset;
}

// Channels are already premultiplied, so a transparent stop adds no colour of its own to the
// blend.
std::uint32_t mix(const RampStop& p, const RampStop& q, float f) {
  float g = 1 - f;
  return pack_premultiplied(p.r * g + q.r * f, p.g * g + q.g * f, p.b * g + q.b * f,
                            p.a * g + q.a * f);
}

}  // namespace

// The intervals match find's, closed at the start and open at the end, so a position on a stop
// belongs to the segment that starts there.
bool GradientRamp::holds(StopPosition place, float t) const {
  switch (place.kind) {
    case StopPosition::Kind::Before:
      return t < stops.front().offset;
    case StopPosition::Kind::After:
      return t >= stops.back().offset;
    case StopPosition::Kind::Between:
      return stops[place.k - 1].offset <= t && t < stops[place.k].offset;
  }
  return false;
}

std::uint32_t pack_premultiplied(float r, float g, float b, float a) {
  // Alpha goes first because its byte is passed to the three colour conversions.
  std::uint32_t A = unit_to_byte(a, 255);
  return A << 24 | unit_to_byte(r, A) << 16 | unit_to_byte(g, A) << 8 | unit_to_byte(b, A);
}

std::optional<GradientRamp> GradientRamp::make(const Gradient& gradient, float opacity) {
  return make(gradient, opacity, GradientRamp{});
}

std::optional<GradientRamp> GradientRamp::make(const Gradient& gradient, float opacity,
                                               GradientRamp&& reuse) {
  auto given = gradient.stop_list();
  // Returns before reuse is touched; past here its arrays are taken for their capacity alone.
  if (given.empty()) return std::nullopt;
  GradientRamp ramp;
  ramp.stops = std::move(reuse.stops);
  ramp.stops.clear();
  ramp.table = std::move(reuse.table);
  ramp.table.clear();
  float o = clamp01(opacity);
  for (const GradientStop& s : given) {
    // Opacity scales colour and alpha alike: red 1 with alpha 0.5 at opacity 0.5 is stored as
    // 0.25, 0, 0, 0.25.
    float alpha = o * clamp01(s.color.a);
    ramp.stops.push_back({clamp01(s.color.r) * alpha, clamp01(s.color.g) * alpha,
                          clamp01(s.color.b) * alpha, alpha, clamp01(s.offset)});
  }
  // Insertion sort: stable, and stop lists are short.
  for (std::size_t i = 1; i < ramp.stops.size(); ++i) {
    RampStop s = ramp.stops[i];
    std::size_t j = i;
    // Equal offsets stay in the given order, which decides the colours on each side of a hard
    // edge.
    for (; j > 0 && offset_less(s, ramp.stops[j - 1]); --j) ramp.stops[j] = ramp.stops[j - 1];
    ramp.stops[j] = s;
  }
  ramp.table_ok = true;
  for (std::size_t i = 1; i < ramp.stops.size(); ++i) {
    const RampStop& p = ramp.stops[i - 1];
    const RampStop& q = ramp.stops[i];
    float step = std::max(
        {std::fabs(q.r - p.r), std::fabs(q.g - p.g), std::fabs(q.b - p.b), std::fabs(q.a - p.a)});
    // Allows the table only if no channel moves more than one byte level per entry. A full 0 to 1
    // change over 0.25 passes, 255 against 256; over 0.2 it fails against 204.8. Two different
    // colours at one offset fail too, as the gap is 0.
    if (!(step * 255 <= (q.offset - p.offset) * 1024)) ramp.table_ok = false;
  }
  ramp.spread = gradient.spread;
  return ramp;
}

StopPosition GradientRamp::find(float t) const {
  if (t < stops.front().offset) return {StopPosition::Kind::Before, 0};
  // Looks for the first stop beyond t, so with offsets 0, 0.5, 0.5, 1 a t of 0.5 gives k = 3 and
  // skips the zero-width pair.
  auto it = std::upper_bound(stops.begin(), stops.end(), t,
                             [](float v, const RampStop& s) { return v < s.offset; });
  if (it == stops.end()) return {StopPosition::Kind::After, 0};
  return {StopPosition::Kind::Between, static_cast<std::size_t>(it - stops.begin())};
}

std::uint32_t GradientRamp::pixel_in(StopPosition position, float t) const {
  switch (position.kind) {
    case StopPosition::Kind::Before: {
      const RampStop& s = stops.front();
      return pack_premultiplied(s.r, s.g, s.b, s.a);
    }
    case StopPosition::Kind::After: {
      const RampStop& s = stops.back();
      return pack_premultiplied(s.r, s.g, s.b, s.a);
    }
    case StopPosition::Kind::Between:
      break;
  }
  const RampStop& p = stops[position.k - 1];
  const RampStop& q = stops[position.k];
  // The divisor is above 0, since find only returns a pair with p.offset <= t < q.offset.
  return mix(p, q, (t - p.offset) / (q.offset - p.offset));
}

void GradientRamp::build_table() {
  table.resize(TABLE_SIZE);
  for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
    // The factor is 1/1024, exact in float, so entry 1024 is position 1.
    float t = static_cast<float>(i) * 0.0009765625f;
    table[i] = pixel_in(find(t), t);
  }
}

#if defined(__x86_64__)
namespace {
// The table lookups below eight positions a step: rint, then NaN and below 0 to entry 0 and
// 1024 and above to the last (max and min keep their second operand for NaN).
__attribute__((target("avx2"))) std::size_t look_up_avx2(const std::uint32_t* table,
                                                         std::span<std::uint32_t> row) {
  const __m256 scale = _mm256_set1_ps(1024.0f), last = _mm256_set1_ps(1024.0f);
  std::size_t i = 0;
  for (; i + 8 <= row.size(); i += 8) {
    const __m256 t =
        _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.data() + i)));
    __m256 index =
        _mm256_round_ps(_mm256_mul_ps(t, scale), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    index = _mm256_min_ps(_mm256_max_ps(index, _mm256_setzero_ps()), last);
    const __m256i pixels =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), _mm256_cvttps_epi32(index), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.data() + i), pixels);
  }
  return i;
}
}  // namespace
#endif

void GradientRamp::resolve_positions(std::span<std::uint32_t> row) {
  if (table_ok && table.empty()) build_table();
  if (!table.empty()) {
#if defined(__x86_64__)
    if (vector_route() == VectorRoute::Avx2) row = row.subspan(look_up_avx2(table.data(), row));
#endif
    for (std::uint32_t& v : row) {
      // Takes the nearest entry: 0.3 gives 307.2 and so entry 307.
      float index = std::rint(std::bit_cast<float>(v) * 1024);
      v = table[index >= 1024 ? 1024 : index > 0 ? static_cast<std::size_t>(index) : 0];
    }
    return;
  }
  std::size_t n = row.size();
  std::size_t i = 0;
  while (i < n) {
    StopPosition place = find(std::bit_cast<float>(row[i]));
    // Starting at i + 1 keeps the loop moving even for NaN, which holds never accepts.
    std::size_t end = i + 1;
    while (end < n && holds(place, std::bit_cast<float>(row[end]))) ++end;
    if (place.kind != StopPosition::Kind::Between) {
      std::fill(row.begin() + static_cast<std::ptrdiff_t>(i),
                row.begin() + static_cast<std::ptrdiff_t>(end), pixel_in(place, 0));
    } else {
      const RampStop& p = stops[place.k - 1];
      const RampStop& q = stops[place.k];
      float span = q.offset - p.offset;
      for (std::size_t j = i; j < end; ++j) {
        // Same result as pixel_in, with the pair and its gap read once for the run.
        row[j] = mix(p, q, (std::bit_cast<float>(row[j]) - p.offset) / span);
      }
    }
    i = end;
  }
}

}  // namespace tovu_gfx::raster
