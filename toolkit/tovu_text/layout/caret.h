#pragma once
// The vocabulary of caret queries: where a caret sits between two lines or runs, how it moves,
// and what a pointer hits.

#include <cstddef>
#include <cstdint>

namespace tovu_text::layout {

// At an offset where two lines or runs meet: the end of the earlier one (Upstream) or the
// start of the later one (Downstream).
enum class Affinity : std::uint8_t { Upstream = 0, Downstream = 1 };

enum class CaretMove : std::uint8_t {
  Left = 0,
  Right = 1,
  Up = 2,
  Down = 3,
  PreviousWord = 4,
  NextWord = 5,
  LineStart = 6,
  LineEnd = 7,
  TextStart = 8,
  TextEnd = 9,
};

// A caret: a byte offset into the laid-out text and the side it leans to.
struct Caret {
  std::size_t offset = 0;
  Affinity affinity = Affinity::Downstream;

  friend bool operator==(const Caret&, const Caret&) = default;
};

struct PointHit {
  std::size_t line = 0;
  std::size_t offset = 0;
  Affinity affinity = Affinity::Downstream;
  bool inside = false;

  friend bool operator==(const PointHit&, const PointHit&) = default;
};

}  // namespace tovu_text::layout
