/*
 * Turns sparse styles into the concrete look of one node. Applying a style copies its set fields
 * over the current values, then recurses into the overrides whose state flags are on, so later
 * layers win. Text inheritance overwrites the text fields wholesale, so it has to run before the
 * node's own styles are applied, or their text settings are lost. The finished text fields are
 * then converted into the text engine's own style type.
 */
#include "tovu_ui/style/resolved_style.h"

#include <cmath>

namespace tovu_ui::style {
namespace {

// For fields that have a plain value in the look: an unset source keeps the default, inherited or
// earlier value.
template <class T>
void take(T& into, const std::optional<T>& from) {
  if (from) into = *from;
}

// For fields that stay optional in the look. Overload resolution prefers this more specialised
// form; an unset source cannot clear a value that an earlier layer set.
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}

}  // namespace

void ResolvedStyle::apply(const Style& s, const StateFlags& flags) {
  take(width, s.width);
  take(height, s.height);
  take(min_width, s.min_width);
  take(min_height, s.min_height);
  take(max_width, s.max_width);
  take(max_height, s.max_height);
  take(aspect_ratio, s.aspect_ratio);
  take(padding, s.padding);
  take(margin, s.margin);
  take(gap, s.gap);
  take(cross_gap, s.cross_gap);
  take(direction, s.direction);
  take(wrap, s.wrap);
  take(grid_column_flow, s.grid_column_flow);
  take(grid_placement, s.grid_placement);
  take(align_items, s.align_items);
  take(justify_items, s.justify_items);
  take(align_self, s.align_self);
  take(justify_self, s.justify_self);
  take(justify, s.justify);
  take(align_content, s.align_content);
  take(pin, s.pin);
  take(clip, s.clip);
  take(isolate, s.isolate);
  take(background, s.background);
  take(border, s.border);
  take(corner_radii, s.corner_radii);
  take(box_shadows, s.box_shadows);
  take(opacity, s.opacity);
  take(backdrop_blur, s.backdrop_blur);
  take(transform, s.transform);
  take(cursor, s.cursor);
  take(font_family, s.font_family);
  take(font_size, s.font_size);
  take(font_weight, s.font_weight);
  take(font_style, s.font_style);
  take(text_paint, s.text_paint);
  take(line_height, s.line_height);
  // Zero lifts a limit instead of being stored: over an inherited 3, a style with 0 gives no
  // limit, while an unset field keeps 3.
  if (s.max_lines) {
    max_lines = *s.max_lines > 0 ? std::optional<std::uint64_t>(*s.max_lines) : std::nullopt;
  }
  take(ellipsis, s.ellipsis);
  take(text_align, s.text_align);
  take(text_shadows, s.text_shadows);
  take(transition, s.transition);
  take(enter, s.enter);
  take(exit, s.exit);

  // Later overrides win: a selected look beats all four others.
  if (flags.hovered && s.hover) apply(*s.hover, flags);
  // The same flags go down the recursion, so an active override nested inside hover is laid before
  // this one, which then wins where both set a field.
  if (flags.active && s.active) apply(*s.active, flags);
  if (flags.focused && s.focus) apply(*s.focus, flags);
  if (flags.disabled && s.disabled) apply(*s.disabled, flags);
  if (flags.selected && s.selected) apply(*s.selected, flags);
}

void ResolvedStyle::inherit_text_from(const ResolvedStyle& parent) {
  static_cast<TextLook&>(*this) = parent.text_look();
  // Shadows lie outside TextLook, so the base assignment above does not carry them.
  text_shadows = parent.text_shadows;
}

tovu_text::layout::TextStyle ResolvedStyle::text_style() const {
  tovu_text::layout::TextStyle t;
  t.family = font_family;
  // NaN, infinite, zero and negative sizes all become 0.
  t.size = std::isfinite(font_size) && font_size > 0 ? font_size : 0.0f;
  t.weight = font_weight;
  t.style = font_style;
  t.paint = text_paint;
  // A style's line height is a multiple of the font size, as an unitless CSS value is.
  if (line_height) t.line_height = {tovu_text::layout::LineHeight::Kind::Relative, *line_height};
  return t;
}

}  // namespace tovu_ui::style
