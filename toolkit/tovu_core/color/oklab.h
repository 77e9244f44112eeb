#pragma once

namespace tovu_core::color {

// A colour in the Oklab perceptual space (lightness, the two opponent axes) plus alpha.
struct Oklab {
  float l = 0;
  float a = 0;
  float b = 0;
  float alpha = 0;

  // From linear-light sRGB; alpha is copied.
  static Oklab from_linear(float r, float g, float b, float alpha);
  struct Linear {
    float r, g, b, alpha;
  };
  Linear to_linear() const;
};

}  // namespace tovu_core::color
