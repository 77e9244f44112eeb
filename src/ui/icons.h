#pragma once

// The launcher's line-art pictograms, drawn at any size in one colour.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "tovu_core/color/srgb.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/response.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/state_view.h"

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

// Icons are drawn in every frame at the same few places: an outline is kept by what made it
// (its points, corner and unit, bit for bit), so a frame shares the one built before. A window
// keeps one set, in its context's memory.
class Outlines {
 public:
  struct Key {
    const void* points;  // the point list; null for a line, whose ends are in `bits`
    std::array<std::uint32_t, 7> bits;
    bool closed;
    friend bool operator==(const Key&, const Key&) = default;
  };

  template <class Make>
  tovu_gfx::Path get(const Key& key, Make&& make) {
    for (const Kept& k : kept_) {
      if (k.path.data && k.key == key) return k.path;
    }
    Kept& slot = kept_[next_];
    next_ = (next_ + 1) % kept_.size();
    slot = Kept{key, std::forward<Make>(make)()};
    return slot.path;
  }

  // The window's set: the one its context keeps.
  static Outlines& of(tovu_ui::Memory& memory) {
    static constexpr tovu_ui::Id kId = tovu_ui::Id::with(tovu_ui::Id{}, "icon outlines");
    return memory.get_or_default<Outlines>(kId);
  }

 private:
  struct Kept {
    Key key{};
    tovu_gfx::Path path;
  };
  // More outlines than one window draws; the oldest goes first.
  std::array<Kept, 32> kept_{};
  std::size_t next_ = 0;
};

// Runs fn with the window's kept outlines; needs the context free, as a paint callback has it.
template <class Fn>
decltype(auto) with_outlines(const tovu_ui::Context& context, Fn&& fn) {
  return tovu_ui::widget::edit_state(context, "icons::with_outlines",
                                     [&](tovu_ui::widget::StateEdit s) -> decltype(auto) {
                                       return std::forward<Fn>(fn)(Outlines::of(s.memory()));
                                     });
}

// Records the icon with its top-left corner at (x, y) and the given side.
void draw(Icon icon, Outlines& kept, tovu_gfx::Canvas& canvas, tovu_core::color::Color color,
          float x, float y, float side);
// The same with the window's kept outlines.
void draw(Icon icon, const tovu_ui::Context& context, tovu_gfx::Canvas& canvas,
          tovu_core::color::Color color, float x, float y, float side);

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

// The theme's buttons' focus look, for controls of the launcher's own that take focus like a
// button: shared with the theme, not rebuilt each frame. None when the theme has none.
std::shared_ptr<const tovu_ui::style::Style> button_focus(const tovu_ui::ui::Ui& ui);

// A 36 × 36 button showing the icon, with the buttons' focus look.
tovu_ui::Response icon_button(const tovu_ui::ui::Ui& ui, Icon icon, std::string_view name);

}  // namespace orvik::ui::icons
