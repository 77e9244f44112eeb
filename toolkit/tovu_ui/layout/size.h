#pragma once

#include <cstdint>

namespace tovu_ui::layout {

// The length of a node or grid track along one axis.
struct Size {
  enum class Kind : std::uint8_t {
    Fixed = 0,     // exactly `value` pixels
    Flexible = 1,  // the available length, at most `value` pixels
    Auto = 2,      // from the content
    Fill = 3,      // a share of the free space, weighted by `value`
    Percent = 4,   // `value` percent of the available length
  };

  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr Size fixed(float px) { return {Kind::Fixed, px}; }
  static constexpr Size flexible(float max_px) { return {Kind::Flexible, max_px}; }
  static constexpr Size automatic() { return {Kind::Auto, 0}; }
  static constexpr Size fill(float weight = 1) { return {Kind::Fill, weight}; }
  static constexpr Size percent(float pct) { return {Kind::Percent, pct}; }

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace tovu_ui::layout
