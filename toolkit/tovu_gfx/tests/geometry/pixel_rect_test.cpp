#include "tovu_gfx/geometry/pixel_rect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace tovu_gfx {
namespace {

// round_i32 against the library's rounding: every quarter and its neighbouring floats round
// both ways of each half, random floats of every magnitude, and the edges of the whole floats,
// the integers and the non-finite.
TEST(PixelRect, RoundEqualsTheLibraryRounding) {
  auto plain = [](float v) { return saturate_i32(std::round(double{v})); };
  auto check = [&](float v) {
    ASSERT_EQ(round_i32(v), plain(v)) << v << " (bits " << std::bit_cast<std::uint32_t>(v) << ")";
  };
  for (int n = -4000; n <= 4000; ++n) {
    const float v = static_cast<float>(n) / 4;
    check(v);
    check(std::nextafter(v, -1e9f));
    check(std::nextafter(v, 1e9f));
  }
  std::mt19937 rng(59);
  for (int i = 0; i < 200000; ++i) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    check(v);
    check(std::ldexp(std::uniform_real_distribution<float>(-1, 1)(rng), i % 40));
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float v :
       {0.0f, -0.0f, 0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f,
        8388609.0f, 2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 3e38f, -3e38f,
        inf, -inf, std::nanf(""), std::numeric_limits<float>::denorm_min()}) {
    check(v);
  }
}

}  // namespace
}  // namespace tovu_gfx
