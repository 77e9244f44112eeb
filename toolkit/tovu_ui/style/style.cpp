#include "tovu_ui/style/style.h"

namespace tovu_ui::style {
namespace {

template <class T>
void overlay_field(std::optional<T>& base, const std::optional<T>& over) {
  if (over) base = over;
}

void overlay_override(std::shared_ptr<const Style>& base, const std::shared_ptr<const Style>& over) {
  if (!over) return;
  if (!base) {
    base = over;  // immutable, so sharing equals a copy
    return;
  }
  base = std::make_shared<const Style>(Style::merge(*base, *over));
}

}  // namespace

Style& Style::color(tovu_core::color::Color c) {
  text_paint = tovu_gfx::Paint::solid(c);
  return *this;
}

Style& Style::with_border(Border b) {
  border = std::move(b);
  return *this;
}

Style& Style::shadow(const tovu_gfx::BoxShadow& s) {
  if (!box_shadows) box_shadows.emplace();
  box_shadows->push_back(s);
  return *this;
}

Style& Style::no_shadow() {
  box_shadows.emplace();
  return *this;
}

Style& Style::bg(tovu_core::color::Color c) {
  background = tovu_gfx::Paint::solid(c);
  return *this;
}

Style& Style::bg(tovu_gfx::Gradient g) {
  background = tovu_gfx::Paint::gradient(std::move(g));
  return *this;
}

Style& Style::bg(tovu_gfx::ImagePattern p) {
  background = tovu_gfx::Paint::image(std::move(p));
  return *this;
}

Style Style::merge(Style base, const Style& o) {
  overlay_field(base.width, o.width);
  overlay_field(base.height, o.height);
  overlay_field(base.min_width, o.min_width);
  overlay_field(base.min_height, o.min_height);
  overlay_field(base.max_width, o.max_width);
  overlay_field(base.max_height, o.max_height);
  overlay_field(base.aspect_ratio, o.aspect_ratio);
  overlay_field(base.padding, o.padding);
  overlay_field(base.margin, o.margin);
  overlay_field(base.gap, o.gap);
  overlay_field(base.cross_gap, o.cross_gap);
  overlay_field(base.direction, o.direction);
  overlay_field(base.wrap, o.wrap);
  overlay_field(base.grid_column_flow, o.grid_column_flow);
  overlay_field(base.grid_placement, o.grid_placement);
  overlay_field(base.align_items, o.align_items);
  overlay_field(base.justify_items, o.justify_items);
  overlay_field(base.align_self, o.align_self);
  overlay_field(base.justify_self, o.justify_self);
  overlay_field(base.justify, o.justify);
  overlay_field(base.align_content, o.align_content);
  overlay_field(base.pin, o.pin);
  overlay_field(base.clip, o.clip);
  overlay_field(base.isolate, o.isolate);
  overlay_field(base.background, o.background);
  overlay_field(base.border, o.border);
  overlay_field(base.corner_radii, o.corner_radii);
  overlay_field(base.box_shadows, o.box_shadows);
  overlay_field(base.opacity, o.opacity);
  overlay_field(base.backdrop_blur, o.backdrop_blur);
  overlay_field(base.transform, o.transform);
  overlay_field(base.cursor, o.cursor);
  overlay_field(base.font_family, o.font_family);
  overlay_field(base.font_size, o.font_size);
  overlay_field(base.font_weight, o.font_weight);
  overlay_field(base.font_style, o.font_style);
  overlay_field(base.text_paint, o.text_paint);
  overlay_field(base.line_height, o.line_height);
  overlay_field(base.max_lines, o.max_lines);
  overlay_field(base.ellipsis, o.ellipsis);
  overlay_field(base.text_align, o.text_align);
  overlay_field(base.text_shadows, o.text_shadows);
  overlay_field(base.transition, o.transition);
  overlay_field(base.enter, o.enter);
  overlay_field(base.exit, o.exit);
  overlay_override(base.hover, o.hover);
  overlay_override(base.active, o.active);
  overlay_override(base.focus, o.focus);
  overlay_override(base.disabled, o.disabled);
  overlay_override(base.selected, o.selected);
  return base;
}

bool Style::empty() const {
  // A field added to Style must be added here too, or a styled node would pass for a plain one.
  static_assert(sizeof(Style) == 904, "list every field of Style below");
  // Bitwise, so every field is read without a branch: most styles asked are empty.
  const bool any =
      static_cast<bool>(width) | static_cast<bool>(height) | static_cast<bool>(min_width) |
      static_cast<bool>(min_height) | static_cast<bool>(max_width) | static_cast<bool>(max_height) |
      static_cast<bool>(aspect_ratio) | static_cast<bool>(padding) | static_cast<bool>(margin) |
      static_cast<bool>(gap) | static_cast<bool>(cross_gap) | static_cast<bool>(direction) |
      static_cast<bool>(wrap) | static_cast<bool>(grid_column_flow) |
      static_cast<bool>(grid_placement) | static_cast<bool>(align_items) |
      static_cast<bool>(justify_items) | static_cast<bool>(align_self) |
      static_cast<bool>(justify_self) | static_cast<bool>(justify) |
      static_cast<bool>(align_content) | static_cast<bool>(pin) | static_cast<bool>(clip) |
      static_cast<bool>(isolate) | static_cast<bool>(background) | static_cast<bool>(border) |
      static_cast<bool>(corner_radii) | static_cast<bool>(box_shadows) |
      static_cast<bool>(opacity) | static_cast<bool>(backdrop_blur) | static_cast<bool>(transform) |
      static_cast<bool>(cursor) | static_cast<bool>(font_family) | static_cast<bool>(font_size) |
      static_cast<bool>(font_weight) | static_cast<bool>(font_style) |
      static_cast<bool>(text_paint) | static_cast<bool>(line_height) |
      static_cast<bool>(max_lines) | static_cast<bool>(ellipsis) | static_cast<bool>(text_align) |
      static_cast<bool>(text_shadows) | static_cast<bool>(transition) | static_cast<bool>(enter) |
      static_cast<bool>(exit) | static_cast<bool>(hover) | static_cast<bool>(active) |
      static_cast<bool>(focus) | static_cast<bool>(disabled) | static_cast<bool>(selected);
  return !any;
}

}  // namespace tovu_ui::style
