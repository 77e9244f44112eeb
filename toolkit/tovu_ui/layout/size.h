#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu_ui::layout {

// A length or weight takes part only when it is finite and positive; anything else is 0, so
// no input can make a size negative or NaN.
constexpr float counted(float v) {
  return std::isfinite(v) && v > 0 ? v : 0.0f;
}

// The length of a node or grid track along one axis.
struct Size {
  enum class Kind : std::uint8_t {
    Fixed = 0,      // exactly `value` pixels
    Preferred = 1,  // `value` pixels when there is room; may shrink, never grows
    Auto = 2,       // from the content
    Fraction = 3,   // a share of the free space, weighted by `value`
    Percent = 4,    // `value` percent of the available length
  };

  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr Size fixed(float px) { return {Kind::Fixed, px}; }
  static constexpr Size preferred(float px) { return {Kind::Preferred, px}; }
  static constexpr Size automatic() { return {Kind::Auto, 0}; }
  static constexpr Size fraction(float weight = 1) { return {Kind::Fraction, weight}; }
  static constexpr Size percent(float pct) { return {Kind::Percent, pct}; }
  // Plain pixel widths as rigid tracks (a table's columns).
  static std::vector<Size> fixed(std::span<const float> px) {
    std::vector<Size> out;
    out.reserve(px.size());
    for (float v : px) out.push_back(fixed(v));
    return out;
  }

  constexpr float amount() const { return counted(value); }

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace tovu_ui::layout
