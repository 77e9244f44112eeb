/*
 * Describes pointer buttons as small values with an equality and a hash that agree, so they can
 * key the maps and sets of InputState.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovu_core::input {

enum class PointerButtonKind : std::uint16_t {
  Primary = 0,
  Secondary = 1,
  Middle = 2,
  Back = 3,
  Forward = 4,
  Other = 5,
};

// A pointer button; the number tells Other buttons apart and is ignored for the rest.
struct PointerButton {
  PointerButtonKind kind = PointerButtonKind::Primary;
  std::uint16_t number = 0;

  static constexpr PointerButton primary() { return {PointerButtonKind::Primary, 0}; }
  static constexpr PointerButton secondary() { return {PointerButtonKind::Secondary, 0}; }
  static constexpr PointerButton middle() { return {PointerButtonKind::Middle, 0}; }
  static constexpr PointerButton other(std::uint16_t n) { return {PointerButtonKind::Other, n}; }

  friend constexpr bool operator==(PointerButton p, PointerButton q) {
    // Two Primary buttons with different numbers are equal; Other buttons must match in number
    // too.
    return p.kind == q.kind && (p.kind != PointerButtonKind::Other || p.number == q.number);
  }
};

struct PointerButtonHash {
  std::size_t operator()(PointerButton b) const {
    std::size_t v = static_cast<std::size_t>(b.kind);
    // Must ignore the number wherever equality does, or equal buttons could hash apart. The kind
    // fits the low 16 bits: Other 7 gives 5 + 7 * 65536 = 458757.
    if (b.kind == PointerButtonKind::Other) v |= static_cast<std::size_t>(b.number) << 16;
    return v;
  }
};

}  // namespace tovu_core::input
