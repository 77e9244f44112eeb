#pragma once

#include <cstdint>

#include "tovu_core/geom/rect.h"
#include "tovu_core/geom/transform.h"

namespace tovu_ui::interaction {

using tovu_core::geom::Rect;
using tovu_core::geom::Transform;
using tovu_core::geom::Vec2;

enum class HitClipKind : std::uint32_t {
  Opaque = 0,       // nothing can be hit through it (a clip seen through a singular transform)
  Transformed = 1,  // a rectangle in its own space
};

// One clip of a hit target's clip chain.
struct HitClip {
  HitClipKind kind = HitClipKind::Transformed;
  Transform to_clip{};  // window space into the clip's space
  Rect rect{};          // in the clip's space

  // Half open, like every rectangle test of hit testing.
  bool passes(Vec2 window_point) const {
    return kind != HitClipKind::Opaque && rect.contains(to_clip.apply(window_point));
  }
};

}  // namespace tovu_ui::interaction
