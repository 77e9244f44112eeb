#include "tovu_gfx/raster/resample.h"

#include <algorithm>
#include <cmath>

namespace tovu_gfx::raster::resample {
namespace {

// Red and blue share one word and alpha and green the other: 255·256 + 128 fits 16 bits,
// so the two lanes never carry into each other.
inline std::uint32_t lerp(std::uint32_t lo, std::uint32_t hi, std::uint32_t w) {
  std::uint32_t iw = 256 - w;
  std::uint32_t rb = ((hi & 0x00FF00FF) * w + (lo & 0x00FF00FF) * iw + 0x00800080) >> 8;
  std::uint32_t ag = (((hi >> 8) & 0x00FF00FF) * w + ((lo >> 8) & 0x00FF00FF) * iw + 0x00800080);
  return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

}  // namespace

void taps(std::size_t start, std::size_t end, std::size_t factor, std::size_t largest,
          std::vector<Tap>& out) {
  out.clear();
  float k = static_cast<float>(std::max<std::size_t>(factor, 1));
  auto clamp_index = [largest](std::int64_t i) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(largest)));
  };
  for (std::size_t i = start; i < end; ++i) {
    float s = (static_cast<float>(i) + 0.5f) / k - 0.5f;
    float fl = std::floor(s);
    std::int64_t lo = std::isnan(fl) ? 0 : static_cast<std::int64_t>(fl);
    float w = std::isnan(fl) ? 0.0f : std::round((s - fl) * 256.0f);
    out.push_back({clamp_index(lo), clamp_index(lo + 1), static_cast<std::uint32_t>(w)});
  }
}

void grow(std::span<const std::uint32_t> src, std::span<const Tap> taps,
          std::vector<std::uint32_t>& out) {
  for (const Tap& t : taps) out.push_back(lerp(src[t.lo], src[t.hi], t.weight));
}

void mix_rows(std::span<const std::uint32_t> lo, std::span<const std::uint32_t> hi,
              std::uint32_t weight, std::span<std::uint32_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = lerp(lo[i], hi[i], weight);
}

}  // namespace tovu_gfx::raster::resample
