#pragma once

#include <optional>

#include "tovu_gfx/display/paint.h"

namespace tovu_ui::style::paint_blend {

using tovu_gfx::Paint;

// Colours and gradients of one blend mode blend; anything else cross-fades through nothing,
// fully transparent at t = 0.5.
Paint blend_paint(const Paint& a, const Paint& b, float t);
// A paint that appears or disappears fades by opacity alone.
std::optional<Paint> blend_optional_paint(const std::optional<Paint>& a,
                                          const std::optional<Paint>& b, float t);

}  // namespace tovu_ui::style::paint_blend
