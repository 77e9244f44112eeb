#pragma once

#include <vector>

#include "tovu_gfx/display/mask.h"
#include "tovu_gfx/display/paint.h"

namespace tovu_gfx {

// A glyph's mask and where its top-left corner goes, in command coordinates.
struct Glyph {
  Mask mask;
  float x = 0;
  float y = 0;

  // By mask id and position.
  friend bool operator==(const Glyph& p, const Glyph& q) {
    bool same_mask = p.mask.inner && q.mask.inner ? p.mask.id() == q.mask.id()
                                                  : p.mask.inner == q.mask.inner;
    return same_mask && p.x == q.x && p.y == q.y;
  }
};

// Positioned glyph masks painted with one paint.
struct GlyphRun {
  std::vector<Glyph> glyphs;
  Paint paint;

  friend bool operator==(const GlyphRun&, const GlyphRun&) = default;
};

}  // namespace tovu_gfx
