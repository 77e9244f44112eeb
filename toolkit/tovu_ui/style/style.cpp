#include "tovu_ui/style/style.h"

namespace tovu_ui::style {
namespace {

template <class T>
void overlay_field(std::optional<T>& base, const std::optional<T>& over) {
  if (over) base = over;
}

void overlay_override(std::shared_ptr<const Style>& base,
                      const std::shared_ptr<const Style>& over) {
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
  // Binding every field fails to compile once a field is added to Style, so none can be missed.
  const auto& [width_, height_, min_width_, min_height_, max_width_, max_height_, aspect_ratio_,
               padding_, margin_, gap_, cross_gap_, direction_, wrap_, grid_column_flow_,
               grid_placement_, align_items_, justify_items_, align_self_, justify_self_, justify_,
               align_content_, pin_, clip_, isolate_, background_, border_, corner_radii_,
               box_shadows_, opacity_, backdrop_blur_, transform_, cursor_, font_family_,
               font_size_, font_weight_, font_style_, text_paint_, line_height_, max_lines_,
               ellipsis_, text_align_, text_shadows_, transition_, enter_, exit_, hover_, active_,
               focus_, disabled_, selected_] = *this;
  auto set = [](const auto& field) { return static_cast<bool>(field); };
  // Bitwise, so every field is read without a branch: most styles asked are empty.
  const bool any = set(width_) | set(height_) | set(min_width_) | set(min_height_) |
                   set(max_width_) | set(max_height_) | set(aspect_ratio_) | set(padding_) |
                   set(margin_) | set(gap_) | set(cross_gap_) | set(direction_) | set(wrap_) |
                   set(grid_column_flow_) | set(grid_placement_) | set(align_items_) |
                   set(justify_items_) | set(align_self_) | set(justify_self_) | set(justify_) |
                   set(align_content_) | set(pin_) | set(clip_) | set(isolate_) | set(background_) |
                   set(border_) | set(corner_radii_) | set(box_shadows_) | set(opacity_) |
                   set(backdrop_blur_) | set(transform_) | set(cursor_) | set(font_family_) |
                   set(font_size_) | set(font_weight_) | set(font_style_) | set(text_paint_) |
                   set(line_height_) | set(max_lines_) | set(ellipsis_) | set(text_align_) |
                   set(text_shadows_) | set(transition_) | set(enter_) | set(exit_) | set(hover_) |
                   set(active_) | set(focus_) | set(disabled_) | set(selected_);
  return !any;
}

namespace {

// Inline, so the common case of two unset fields costs two loads and a compare.
template <class T>
[[gnu::always_inline]] inline bool same(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || *a == *b;
}

[[gnu::always_inline]] inline bool same(const std::shared_ptr<const Style>& a,
                                        const std::shared_ptr<const Style>& b) {
  return a == b || (a && b && *a == *b);
}

}  // namespace

bool operator==(const Style& a, const Style& b) {
  // Binding every field fails to compile once a field is added to Style, so none can be missed.
  const auto& [a_width, a_height, a_min_width, a_min_height, a_max_width, a_max_height,
               a_aspect_ratio, a_padding, a_margin, a_gap, a_cross_gap, a_direction, a_wrap,
               a_grid_column_flow, a_grid_placement, a_align_items, a_justify_items, a_align_self,
               a_justify_self, a_justify, a_align_content, a_pin, a_clip, a_isolate, a_background,
               a_border, a_corner_radii, a_box_shadows, a_opacity, a_backdrop_blur, a_transform,
               a_cursor, a_font_family, a_font_size, a_font_weight, a_font_style, a_text_paint,
               a_line_height, a_max_lines, a_ellipsis, a_text_align, a_text_shadows, a_transition,
               a_enter, a_exit, a_hover, a_active, a_focus, a_disabled, a_selected] = a;
  const auto& [b_width, b_height, b_min_width, b_min_height, b_max_width, b_max_height,
               b_aspect_ratio, b_padding, b_margin, b_gap, b_cross_gap, b_direction, b_wrap,
               b_grid_column_flow, b_grid_placement, b_align_items, b_justify_items, b_align_self,
               b_justify_self, b_justify, b_align_content, b_pin, b_clip, b_isolate, b_background,
               b_border, b_corner_radii, b_box_shadows, b_opacity, b_backdrop_blur, b_transform,
               b_cursor, b_font_family, b_font_size, b_font_weight, b_font_style, b_text_paint,
               b_line_height, b_max_lines, b_ellipsis, b_text_align, b_text_shadows, b_transition,
               b_enter, b_exit, b_hover, b_active, b_focus, b_disabled, b_selected] = b;
  return same(a_width, b_width) && same(a_height, b_height) && same(a_min_width, b_min_width) &&
         same(a_min_height, b_min_height) && same(a_max_width, b_max_width) &&
         same(a_max_height, b_max_height) && same(a_aspect_ratio, b_aspect_ratio) &&
         same(a_padding, b_padding) && same(a_margin, b_margin) && same(a_gap, b_gap) &&
         same(a_cross_gap, b_cross_gap) && same(a_direction, b_direction) && same(a_wrap, b_wrap) &&
         same(a_grid_column_flow, b_grid_column_flow) && same(a_grid_placement, b_grid_placement) &&
         same(a_align_items, b_align_items) && same(a_justify_items, b_justify_items) &&
         same(a_align_self, b_align_self) && same(a_justify_self, b_justify_self) &&
         same(a_justify, b_justify) && same(a_align_content, b_align_content) &&
         same(a_pin, b_pin) && same(a_clip, b_clip) && same(a_isolate, b_isolate) &&
         same(a_background, b_background) && same(a_border, b_border) &&
         same(a_corner_radii, b_corner_radii) && same(a_box_shadows, b_box_shadows) &&
         same(a_opacity, b_opacity) && same(a_backdrop_blur, b_backdrop_blur) &&
         same(a_transform, b_transform) && same(a_cursor, b_cursor) &&
         same(a_font_family, b_font_family) && same(a_font_size, b_font_size) &&
         same(a_font_weight, b_font_weight) && same(a_font_style, b_font_style) &&
         same(a_text_paint, b_text_paint) && same(a_line_height, b_line_height) &&
         same(a_max_lines, b_max_lines) && same(a_ellipsis, b_ellipsis) &&
         same(a_text_align, b_text_align) && same(a_text_shadows, b_text_shadows) &&
         same(a_transition, b_transition) && same(a_enter, b_enter) && same(a_exit, b_exit) &&
         same(a_hover, b_hover) && same(a_active, b_active) && same(a_focus, b_focus) &&
         same(a_disabled, b_disabled) && same(a_selected, b_selected);
}

}  // namespace tovu_ui::style
