#pragma once

#include <cstdint>

namespace tovu_core::color {

// IEC 61966-2-1 transfer functions, per channel, in f32.
float srgb_to_linear(float c);
float linear_to_srgb(float c);

// sRGB-encoded channels with straight alpha, nominally 0..1; nothing here clamps.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  static constexpr Color rgb(float r, float g, float b) { return {r, g, b, 1}; }
  static constexpr Color from_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }

  // Interpolates in premultiplied Oklab, so a transparent end adds no hue; t is not clamped.
  static Color lerp(const Color& from, const Color& to, float t);

  friend constexpr bool operator==(const Color& p, const Color& q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
  }
};

inline constexpr Color TRANSPARENT{0, 0, 0, 0};
inline constexpr Color BLACK{0, 0, 0, 1};
inline constexpr Color WHITE{1, 1, 1, 1};

}  // namespace tovu_core::color
