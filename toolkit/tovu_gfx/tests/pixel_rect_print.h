#pragma once

#include <ostream>

#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx {

// Readable rectangles in test failures.
inline void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "(" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << ")";
}

}  // namespace tovu_gfx
