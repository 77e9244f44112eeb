#pragma once

#include "tovu_core/color/oklab.h"
#include "tovu_core/color/srgb.h"

namespace tovu_core::color {

// Color::lerp in two halves, for a caller that mixes the same two colours at many t: each end's
// premultiplied-Oklab input once, then the mix. Color::lerp(from, to, t) is
// mix_oklab(from, to, oklab_of(from), oklab_of(to), t), bit for bit.
Oklab oklab_of(const Color& c);
Color mix_oklab(const Color& from, const Color& to, const Oklab& from_lab, const Oklab& to_lab,
                float t);

}  // namespace tovu_core::color
