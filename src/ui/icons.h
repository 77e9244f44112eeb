#pragma once

// The launcher's line-art pictograms, drawn at any size in one colour.

#include <cstdint>
#include <utility>

#include "tovu_core/color/srgb.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/response.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::icons {

enum class Icon : std::uint8_t {
  Star,
  StarFilled,
  More,
  Pin,
  PinFilled,
  Minimize,
  Maximize,
  Restore,
  Close,
};

// Records the icon with its top-left corner at (x, y) and the given side.
void draw(Icon icon, tovu_gfx::Canvas& canvas, tovu_core::color::Color color, float x, float y,
          float side);

// A leaf drawn now, before its node is committed, and committed like any undrawn node: the
// canvas route resolves a drawn node's look afresh and moves the node into the tree. The drawing
// gets what a paint callback gets (the node's answer for this frame, its last size, the list
// its place recorded into last pass) and records the same; the builder must not be disabled.
struct DrawnLeaf {
  tovu_gfx::Canvas canvas{1};
  tovu_core::geom::Rect area;  // (0, 0) and the node's last size; empty before its first layout
  tovu_ui::Response response;
};
DrawnLeaf begin_drawn(const tovu_ui::ui::NodeBuilder& b);
tovu_ui::Response end_drawn(tovu_ui::ui::NodeBuilder&& b, DrawnLeaf&& leaf);
// draw(canvas, area, response) records the leaf.
template <class F>
tovu_ui::Response show_drawn(tovu_ui::ui::NodeBuilder&& b, F&& draw) {
  DrawnLeaf leaf = begin_drawn(b);
  std::forward<F>(draw)(leaf.canvas, leaf.area, std::as_const(leaf.response));
  return end_drawn(std::move(b), std::move(leaf));
}

// A 36 × 36 button showing the icon.
tovu_ui::Response icon_button(const tovu_ui::ui::Ui& ui, Icon icon, std::string_view name);

}  // namespace orvik::ui::icons
