/*
 * Builds sparse styles and combines them. The builders fill optional fields and return the style
 * itself for chaining; merging lays one style over another, where a set field replaces and an
 * unset one lets the base show through. State overrides are shared immutable styles, so merging
 * them makes a new object rather than changing one in place. A bit mask summarises which groups of
 * fields are set, and the emptiness test rests on it.
 */
#include "tovu_ui/style/style.h"

namespace tovu_ui::style {
namespace {

// Presence decides, not the value: a set false, 0 or empty list still replaces the base.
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
  // Other styles may point at the same base override, so the merged result goes into a new object
  // and only this slot is redirected.
  base = std::make_shared<const Style>(Style::merge(*base, *over));
}

}  // namespace

// Shares its field with with_text_paint, so the later call wins.
Style& Style::color(tovu_core::color::Color c) {
  text_paint = tovu_gfx::Paint::solid(c);
  return *this;
}

Style& Style::with_border(Border b) {
  border = std::move(b);
  return *this;
}

Style& Style::shadow(const tovu_gfx::BoxShadow& s) {
  // Emplacing on a list already present would discard the shadows added so far. After no_shadow
  // the list is present but empty, so the next shadow becomes its only entry.
  if (!box_shadows) box_shadows.emplace();
  box_shadows->push_back(s);
  return *this;
}

Style& Style::no_shadow() {
  // A present but empty list is not the same as an unset one: it replaces the list below in
  // merging and resolution, where an unset field would let those shadows through.
  box_shadows.emplace();
  return *this;
}

// The three bg overloads write the same field, so a gradient set after a colour replaces it.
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

// Works on its own copy of the base, so the caller's style is unchanged unless it was moved in.
// Overlaying {gap 8} on {gap 4, opacity 0.5} gives {gap 8, opacity 0.5}.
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
  // A 0 is kept as a set value here, so that it can still lift an inherited limit when the style
  // is resolved.
  overlay_field(base.max_lines, o.max_lines);
  overlay_field(base.ellipsis, o.ellipsis);
  overlay_field(base.text_align, o.text_align);
  overlay_field(base.text_shadows, o.text_shadows);
  overlay_field(base.transition, o.transition);
  overlay_field(base.enter, o.enter);
  overlay_field(base.exit, o.exit);
  // Overrides combine field by field: a base hover setting opacity and an overlay hover setting
  // gap give one hover with both. Merging is not the same as applying two styles in turn: with a
  // red background in the base's hover and a plain blue one in the overlay, the hovered merged
  // style is red, while applying base then overlay ends blue.
  overlay_override(base.hover, o.hover);
  overlay_override(base.active, o.active);
  overlay_override(base.focus, o.focus);
  overlay_override(base.disabled, o.disabled);
  overlay_override(base.selected, o.selected);
  return base;
}

// The bindings follow declaration order, so a new field needs its name at the matching position
// and also a place in one of the groups below; left out of them, a style setting only that field
// would count as empty.
unsigned Style::set_groups() const {
  // Binding every field fails to compile once a field is added to Style, so none can be missed.
  const auto& [width_, height_, min_width_, min_height_, max_width_, max_height_, aspect_ratio_,
               padding_, margin_, gap_, cross_gap_, direction_, wrap_, grid_column_flow_,
               grid_placement_, align_items_, justify_items_, align_self_, justify_self_, justify_,
               align_content_, pin_, clip_, isolate_, background_, border_, corner_radii_,
               box_shadows_, opacity_, backdrop_blur_, transform_, cursor_, font_family_,
               font_size_, font_weight_, font_style_, text_paint_, line_height_, max_lines_,
               ellipsis_, text_align_, text_shadows_, transition_, enter_, exit_, hover_, active_,
               focus_, disabled_, selected_] = *this;
  // Tests presence: an optional holding false or 0 yields 1, and so does a non-null override, even
  // one that points to an empty style.
  auto set = [](const auto& field) { return static_cast<unsigned>(static_cast<bool>(field)); };
  // Bitwise, so every field is read without a branch: most styles asked are empty. Each group is
  // a bit of its own, which keeps the compiler from chaining all fifty reads into one line of
  // dependent ORs; the groups are read side by side.
  const unsigned layout = set(width_) | set(height_) | set(min_width_) | set(min_height_) |
                          set(max_width_) | set(max_height_) | set(aspect_ratio_) | set(padding_) |
                          set(margin_) | set(gap_) | set(cross_gap_);
  const unsigned flow = set(direction_) | set(wrap_) | set(grid_column_flow_) |
                        set(grid_placement_) | set(align_items_) | set(justify_items_) |
                        set(align_self_) | set(justify_self_) | set(justify_) |
                        set(align_content_) | set(pin_) | set(clip_);
  const unsigned box = set(isolate_) | set(background_) | set(border_) | set(corner_radii_) |
                       set(box_shadows_) | set(opacity_) | set(backdrop_blur_) | set(transform_) |
                       set(cursor_);
  // Text shadows count as text here, although the resolved look keeps them apart from TextLook.
  const unsigned text = set(font_family_) | set(font_size_) | set(font_weight_) | set(font_style_) |
                        set(text_paint_) | set(line_height_) | set(max_lines_) | set(ellipsis_) |
                        set(text_align_) | set(text_shadows_);
  // An override is reported only here, whatever it sets inside: a style whose hover changes just
  // the width yields kMotion, not kLayout.
  const unsigned motion = set(transition_) | set(enter_) | set(exit_) | set(hover_) | set(active_) |
                          set(focus_) | set(disabled_) | set(selected_);
  // Each group is 0 or 1 by now, so multiplying puts it on its own bit: a style with a gap and a
  // hover override gives 1 | 16 = 17.
  return layout * kLayout | flow * kFlow | box * kBox | text * kText | motion * kMotion;
}

}  // namespace tovu_ui::style
