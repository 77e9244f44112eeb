#pragma once

#include <optional>
#include <vector>

#include "tovu_text/layout/text_style.h"
#include "tovu_ui/style/style.h"

namespace tovu_ui::style {

// The state of a node that selects its style overrides, in override order.
struct StateFlags {
  bool hovered = false;
  bool active = false;
  bool focused = false;
  bool disabled = false;
  bool selected = false;

  // Compared for every node against the looks kept: all five at once, without a branch each.
  [[gnu::always_inline]] friend bool operator==(const StateFlags& a, const StateFlags& b) {
    return (a.hovered == b.hovered) & (a.active == b.active) & (a.focused == b.focused) &
           (a.disabled == b.disabled) & (a.selected == b.selected);
  }
};

// What layout reads of a look, but for the border's widths: the key under which the bridge keeps
// a look's layout inputs, compared by value.
struct LayoutLook {
  layout::Size width;
  layout::Size height;
  std::optional<float> min_width;
  std::optional<float> min_height;
  std::optional<float> max_width;
  std::optional<float> max_height;
  std::optional<float> aspect_ratio;
  Sides padding{};
  Sides margin{};
  float gap = 0;
  std::optional<float> cross_gap;
  Direction direction = Direction::Column;
  bool wrap = false;
  bool grid_column_flow = false;
  GridPlacement grid_placement;
  Align align_items = Align::Start;
  Align justify_items = Align::Start;
  std::optional<Align> align_self;
  std::optional<Align> justify_self;
  Justify justify = Justify::Start;
  Justify align_content = Justify::Start;
  std::optional<Pin> pin;
  bool clip = false;

  friend bool operator==(const LayoutLook&, const LayoutLook&) = default;
};

// What places a look's text: its text style but the paint, and the layout options it sets.
struct TextPlacement {
  tovu_text::collection::FontFamily font_family;
  float font_size = 14;
  std::uint16_t font_weight = 400;
  FontStyle font_style = FontStyle::Normal;
  std::optional<float> line_height;
  std::optional<std::uint64_t> max_lines;
  bool ellipsis = false;
  TextAlign text_align = TextAlign::Start;

  friend bool operator==(const TextPlacement&, const TextPlacement&) = default;
};

// All a text layout reads of a look: text laid out in two equal text looks comes out the same,
// its paint included. The key under which the bridge keeps a text's measurements and layout.
struct TextLook : TextPlacement {
  tovu_gfx::Paint text_paint = tovu_gfx::Paint::solid({0, 0, 0, 1});

  friend bool operator==(const TextLook&, const TextLook&) = default;
};

// Every property of a Style with a value: the look of one frame node. The parts that layout and
// text layout read are its bases, so that a key compares exactly what they read.
struct ResolvedStyle : LayoutLook, TextLook {
  bool isolate = false;
  std::optional<tovu_gfx::Paint> background;
  Border border;
  Sides corner_radii{};
  std::vector<tovu_gfx::BoxShadow> box_shadows;
  float opacity = 1;
  float backdrop_blur = 0;
  std::optional<tovu_core::geom::Transform> transform;
  CursorShape cursor = CursorShape::Default;

  std::vector<TextShadow> text_shadows;

  std::optional<Transition> transition;
  std::optional<Presence> enter;
  std::optional<Presence> exit;

  // Lays `style` on top, then its overrides for the set flags in the order hover, active,
  // focus, disabled, selected.
  void apply(const Style& style, const StateFlags& flags);
  // Takes the parent's text properties (and only those).
  void inherit_text_from(const ResolvedStyle& parent);
  tovu_text::layout::TextStyle text_style() const;
  const LayoutLook& layout_look() const { return *this; }
  const TextLook& text_look() const { return *this; }
  const TextPlacement& text_placement() const { return *this; }
  // Whether text laid out in either style would come out the same.
  bool same_text_layout(const ResolvedStyle& other) const {
    return text_look() == other.text_look();
  }

  friend bool operator==(const ResolvedStyle&, const ResolvedStyle&) = default;
};

}  // namespace tovu_ui::style
