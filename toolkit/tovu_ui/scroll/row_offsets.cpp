/*
 * Places rows of one height by multiplying or dividing by the pitch, height plus gap.
 */
#include "tovu_ui/scroll/row_offsets.h"

#include <cmath>

namespace tovu_ui::scroll {

float FixedRows::offset_of(std::uint64_t row) const {
  return (height_ + gap_) * static_cast<float>(row);
}

std::uint64_t FixedRows::row_at(float offset) const {
  const float pitch = height_ + gap_;
  if (count_ == 0 || !(pitch > 0)) return 0;
  const float k = std::floor(offset / pitch);
  if (!(k > 0)) return 0;  // negative or NaN
  // Clamped before the cast below, since converting a float too large for the integer type is
  // undefined.
  if (k >= static_cast<float>(count_ - 1)) return count_ - 1;
  return static_cast<std::uint64_t>(k);
}

}  // namespace tovu_ui::scroll
