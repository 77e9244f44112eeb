#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/display/shadow.h"
#include "tovu_text/collection/font_family.h"
#include "tovu_text/collection/font_query.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_ui/frame_output.h"
#include "tovu_ui/layout/node.h"
#include "tovu_ui/layout/size.h"
#include "tovu_ui/style/border.h"
#include "tovu_ui/style/text_shadow.h"
#include "tovu_ui/style/transition.h"

// [SECTION] layout enumerations
// [SECTION] the style record
// [SECTION] builders and merge

namespace tovu_ui::style {

// [SECTION] layout enumerations

// The layout's own enumerations: a style names them, the layout reads them unchanged.
using Direction = layout::LayoutKind;
using layout::Align;
using Justify = layout::Distribute;
using layout::Anchor;
using tovu_ui::CursorShape;
// The text engine's own enumerations.
using tovu_text::collection::FontStyle;
using tovu_text::layout::TextAlign;

// A grid child's cell: absent indices are placed automatically; a span of 0 counts as 1.
struct GridPlacement {
  std::optional<std::uint16_t> column;
  std::optional<std::uint16_t> row;
  std::uint16_t column_span = 1;
  std::uint16_t row_span = 1;

  friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

// Takes a node out of its parent's flow and places it at an anchor of the parent.
struct Pin {
  Anchor anchor = Anchor::TopLeft;
  float offset_x = 0;
  float offset_y = 0;

  friend bool operator==(const Pin&, const Pin&) = default;
};

// Top, right, bottom, left; or for radii top-left, top-right, bottom-right, bottom-left.
using Sides = std::array<float, 4>;

// [SECTION] the style record

// Optional visual properties plus five optional state overrides. Unset fields take no part
// in merging or resolution. Overrides are immutable once built, so copies share them.
struct Style {
  // Layout
  std::optional<layout::Size> width;
  std::optional<layout::Size> height;
  std::optional<float> min_width;
  std::optional<float> min_height;
  std::optional<float> max_width;
  std::optional<float> max_height;
  std::optional<float> aspect_ratio;
  std::optional<Sides> padding;
  std::optional<Sides> margin;
  std::optional<float> gap;
  std::optional<float> cross_gap;
  std::optional<Direction> direction;
  std::optional<bool> wrap;
  std::optional<bool> grid_column_flow;
  std::optional<GridPlacement> grid_placement;
  std::optional<Align> align_items;
  std::optional<Align> justify_items;
  std::optional<Align> align_self;
  std::optional<Align> justify_self;
  std::optional<Justify> justify;
  std::optional<Justify> align_content;
  std::optional<Pin> pin;
  std::optional<bool> clip;

  // Box and effects
  std::optional<bool> isolate;
  std::optional<tovu_gfx::Paint> background;
  std::optional<Border> border;
  std::optional<Sides> corner_radii;
  std::optional<std::vector<tovu_gfx::BoxShadow>> box_shadows;
  std::optional<float> opacity;
  std::optional<float> backdrop_blur;
  std::optional<tovu_core::geom::Transform> transform;
  std::optional<CursorShape> cursor;

  // Text (inherited from the parent during resolution)
  std::optional<tovu_text::collection::FontFamily> font_family;
  std::optional<float> font_size;
  std::optional<std::uint16_t> font_weight;
  std::optional<FontStyle> font_style;
  std::optional<tovu_gfx::Paint> text_paint;
  std::optional<float> line_height;
  std::optional<std::uint64_t> max_lines;  // 0 means no limit
  std::optional<bool> ellipsis;
  std::optional<TextAlign> text_align;
  std::optional<std::vector<TextShadow>> text_shadows;

  // Motion
  std::optional<Transition> transition;
  std::optional<Presence> enter;
  std::optional<Presence> exit;

  // State overrides
  std::shared_ptr<const Style> hover;
  std::shared_ptr<const Style> active;
  std::shared_ptr<const Style> focus;
  std::shared_ptr<const Style> disabled;
  std::shared_ptr<const Style> selected;

  // [SECTION] builders and merge

  // Text colour as a solid paint at full opacity in the default blend mode.
  Style& color(tovu_core::color::Color c);
  Style& with_border(Border b);
  // Appends one box shadow.
  Style& shadow(const tovu_gfx::BoxShadow& s);
  // An empty shadow list: removes the shadows of the layers below.
  Style& no_shadow();
  Style& bg(tovu_core::color::Color c);
  Style& bg(tovu_gfx::Gradient g);
  Style& bg(tovu_gfx::ImagePattern p);

  template <class F>
  Style& on_hover(F&& build) { return boxed(hover, std::forward<F>(build)); }
  template <class F>
  Style& on_active(F&& build) { return boxed(active, std::forward<F>(build)); }
  template <class F>
  Style& on_focus(F&& build) { return boxed(focus, std::forward<F>(build)); }
  template <class F>
  Style& on_disabled(F&& build) { return boxed(disabled, std::forward<F>(build)); }
  template <class F>
  Style& on_selected(F&& build) { return boxed(selected, std::forward<F>(build)); }

#define TOVU_STYLE_SETTER(field, type) \
  Style& with_##field(type v) {        \
    field = std::move(v);              \
    return *this;                      \
  }
  TOVU_STYLE_SETTER(width, layout::Size)
  TOVU_STYLE_SETTER(height, layout::Size)
  TOVU_STYLE_SETTER(min_width, float)
  TOVU_STYLE_SETTER(min_height, float)
  TOVU_STYLE_SETTER(max_width, float)
  TOVU_STYLE_SETTER(max_height, float)
  TOVU_STYLE_SETTER(aspect_ratio, float)
  TOVU_STYLE_SETTER(padding, Sides)
  TOVU_STYLE_SETTER(margin, Sides)
  TOVU_STYLE_SETTER(gap, float)
  TOVU_STYLE_SETTER(cross_gap, float)
  TOVU_STYLE_SETTER(direction, Direction)
  TOVU_STYLE_SETTER(wrap, bool)
  TOVU_STYLE_SETTER(grid_column_flow, bool)
  TOVU_STYLE_SETTER(grid_placement, GridPlacement)
  TOVU_STYLE_SETTER(align_items, Align)
  TOVU_STYLE_SETTER(justify_items, Align)
  TOVU_STYLE_SETTER(align_self, Align)
  TOVU_STYLE_SETTER(justify_self, Align)
  TOVU_STYLE_SETTER(justify, Justify)
  TOVU_STYLE_SETTER(align_content, Justify)
  TOVU_STYLE_SETTER(pin, Pin)
  TOVU_STYLE_SETTER(clip, bool)
  TOVU_STYLE_SETTER(isolate, bool)
  TOVU_STYLE_SETTER(background, tovu_gfx::Paint)
  TOVU_STYLE_SETTER(corner_radii, Sides)
  TOVU_STYLE_SETTER(box_shadows, std::vector<tovu_gfx::BoxShadow>)
  TOVU_STYLE_SETTER(opacity, float)
  TOVU_STYLE_SETTER(backdrop_blur, float)
  TOVU_STYLE_SETTER(transform, tovu_core::geom::Transform)
  TOVU_STYLE_SETTER(cursor, CursorShape)
  TOVU_STYLE_SETTER(font_family, tovu_text::collection::FontFamily)
  TOVU_STYLE_SETTER(font_size, float)
  TOVU_STYLE_SETTER(font_weight, std::uint16_t)
  TOVU_STYLE_SETTER(font_style, FontStyle)
  TOVU_STYLE_SETTER(text_paint, tovu_gfx::Paint)
  TOVU_STYLE_SETTER(line_height, float)
  TOVU_STYLE_SETTER(max_lines, std::uint64_t)
  TOVU_STYLE_SETTER(ellipsis, bool)
  TOVU_STYLE_SETTER(text_align, TextAlign)
  TOVU_STYLE_SETTER(text_shadows, std::vector<TextShadow>)
  TOVU_STYLE_SETTER(transition, Transition)
  TOVU_STYLE_SETTER(enter, Presence)
  TOVU_STYLE_SETTER(exit, Presence)
#undef TOVU_STYLE_SETTER

  // `base` with `overlay` laid on top field by field; lists are replaced, overrides merged
  // recursively.
  static Style merge(Style base, const Style& overlay);
  // The groups of fields a style sets, a bit each, in field order: the layout sizes (width to
  // cross_gap), the flow (direction to clip), the box (isolate to cursor), the text, and the
  // motion with the overrides. Zero for an empty style.
  enum Group : unsigned { kLayout = 1, kFlow = 2, kBox = 4, kText = 8, kMotion = 16 };
  static constexpr unsigned kAllGroups = 31;
  unsigned set_groups() const;
  // No field set and no override: laying it on a resolved style changes nothing.
  bool empty() const { return set_groups() == 0; }

  // Field by field; overrides are immutable once built, so they are equal when shared.
  friend bool operator==(const Style&, const Style&) = default;

 private:
  template <class F>
  Style& boxed(std::shared_ptr<const Style>& slot, F&& build) {
    slot = std::make_shared<const Style>(build(Style{}));
    return *this;
  }
};

}  // namespace tovu_ui::style
