#pragma once

#include "tovu_core/color/srgb.h"
#include "tovu_core/geom/rect.h"
#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget {

// The rotation of a chevron opened by `amount` (0 closed, pointing right; 1 open, pointing
// down). Amounts outside 0..1 turn further.
tovu_core::geom::Transform chevron_turn(float amount);

// A right-pointing open arrow head centred in `rect`, sized by its shorter side.
void paint_chevron(tovu_gfx::Canvas& canvas, const tovu_core::geom::Rect& rect,
                   tovu_core::color::Color color);

// Paints that chevron into a node's own area, keeping its outline between frames under `node`.
ui::PaintCallback chevron_painter(const ui::Ui& ui, Id node, tovu_core::color::Color color);

// Adds the chevron node of something that opens, turned by the opening amount. Its id is this
// module's call site in the Ui's scope, counted for repeats.
void show_chevron(const ui::Ui& ui, float amount);

}  // namespace tovu_ui::widget
