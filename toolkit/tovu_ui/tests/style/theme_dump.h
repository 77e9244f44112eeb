/*
 * Builds text from style values in layers. Small formatters handle colours, paints, sizes and
 * timings; dump_style calls them for the fields that are set and calls itself for state overrides;
 * the entry and theme functions put the keys in front. changed_entries then compares two themes
 * through these strings, so a difference counts only if the dump prints it. Enum words come from
 * tables indexed by the enum's number, so each table must keep the order of its enum. The PrintTo
 * overloads at the end give gtest the same text for its failure messages.
 */
#pragma once

// A readable text form of a theme: every entry in order, every set field, nested overrides
// indented. Floats print in their shortest exact form, so any change shows as a diff.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tovu_ui/style/theme.h"

namespace tovu_ui::style::testing {

inline std::string dump_color(const tovu_core::color::Color& c) {
  return fmt::format("rgba({}, {}, {}, {})", c.r, c.g, c.b, c.a);
}

// A solid colour is written with its channels, while a gradient or an image is written as just
// that word. Opacity and blend mode follow only when they differ from 1 and SrcOver, which keeps
// the common case short.
inline std::string dump_paint(const tovu_gfx::Paint& p) {
  std::string out;
  if (auto* c = std::get_if<tovu_core::color::Color>(&p.source)) {
    out = "solid " + dump_color(*c);
  } else {
    // Relies on the order of the alternatives in the source: colours are already handled above,
    // index 1 is the gradient, and whatever remains is printed as an image.
    out = p.source.index() == 1 ? "gradient" : "image";
  }
  if (p.opacity != 1) out += fmt::format(" opacity {}", p.opacity);
  if (p.blend != tovu_gfx::BlendMode::SrcOver)
    out += fmt::format(" blend {}", static_cast<int>(p.blend));
  return out;
}

inline std::string dump_size(const layout::Size& s) {
  // By position, so a renamed kind keeps its word here.
  static constexpr const char* kKinds[] = {"fixed", "preferred", "auto", "fraction", "percent"};
  return fmt::format("{} {}", kKinds[static_cast<int>(s.kind)], s.value);
}

// Shared by padding, margin, border widths and corner radii, so the four numbers appear in stored
// order without side names.
inline std::string dump_sides(const Sides& s) {
  return fmt::format("{} {} {} {}", s[0], s[1], s[2], s[3]);
}

inline std::string dump_duration(Duration d) {
  // The count is in nanoseconds. Dividing by a floating-point 1e6 keeps fractions, so 1,500,000
  // prints as 1.5ms.
  return fmt::format("{}ms", d.count() / 1e6);
}

inline std::string dump_easing(const Easing& e) {
  static constexpr const char* kNames[] = {"Linear",    "EaseIn",      "EaseOut",
                                           "EaseInOut", "CubicBezier", "Spring"};
  std::string out = kNames[static_cast<int>(e.kind)];
  // Only these two kinds print their parameters. For the others the values in p are left out, so
  // they can't show up as a difference.
  if (e.kind == Easing::Kind::CubicBezier || e.kind == Easing::Kind::Spring) {
    out += fmt::format("({}, {}, {}, {})", e.p[0], e.p[1], e.p[2], e.p[3]);
  }
  return out;
}

inline std::string dump_presence(const Presence& p) {
  // Every value is printed, defaults included, because a presence has no unset fields. The time
  // after "over" is the duration and the one after "after" is the delay.
  return fmt::format("offset ({}, {}) relative ({}, {}) over {} after {} {} opacity {} scale {}",
                     p.offset_x, p.offset_y, p.relative_offset_x, p.relative_offset_y,
                     dump_duration(p.duration), dump_duration(p.delay), dump_easing(p.easing),
                     p.opacity, p.scale);
}

inline std::string dump_border(const Border& b) {
  // The paint inside a border is optional, so a border can be set and still have none; the widths
  // are printed either way.
  return fmt::format("{} widths {}", b.paint ? dump_paint(*b.paint) : std::string("no paint"),
                     dump_sides(b.widths));
}

// Appends to the caller's string, so nested overrides land in place. The order of lines is fixed
// here and does not depend on how the style was built. A field added to Style needs a line here
// too, or a change to it will not show in any dump or in changed_entries.
inline void dump_style(std::string& out, const Style& s, int depth) {
  static constexpr const char* kDirections[] = {"Row", "Column", "Stack", "Grid"};
  static constexpr const char* kAligns[] = {"Start", "Center", "End", "Stretch"};
  static constexpr const char* kJustifies[] = {"Start",        "Center",      "End",
                                               "SpaceBetween", "SpaceAround", "SpaceEvenly"};
  static constexpr const char* kAnchors[] = {"TopLeft",    "Top",    "TopRight",
                                             "Left",       "Center", "Right",
                                             "BottomLeft", "Bottom", "BottomRight"};
  static constexpr const char* kCursors[] = {
      "Default",  "Pointer",    "Text",       "Move",      "Grab",       "Grabbing", "ResizeEw",
      "ResizeNs", "ResizeNesw", "ResizeNwse", "Crosshair", "NotAllowed", "Wait",     "Hidden"};
  static constexpr const char* kGenerics[] = {"SansSerif", "Serif", "Monospace", "SystemUi"};
  // Two spaces per level, so an override inside a theme entry, at depth 2, starts four spaces in.
  const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
  auto line = [&](std::string_view name, const std::string& value) {
    out += fmt::format("{}{} {}\n", pad, name, value);
  };
  auto num = [](float v) { return fmt::format("{}", v); };
  // Takes the optional itself and skips it when unset, so the calls further down need no test of
  // their own.
  auto align = [&](std::string_view name, const std::optional<Align>& a) {
    if (a) line(name, kAligns[static_cast<int>(*a)]);
  };
  auto justify = [&](std::string_view name, const std::optional<Justify>& j) {
    if (j) line(name, kJustifies[static_cast<int>(*j)]);
  };

  if (s.width) line("width", dump_size(*s.width));
  if (s.height) line("height", dump_size(*s.height));
  if (s.min_width) line("min_width", num(*s.min_width));
  if (s.min_height) line("min_height", num(*s.min_height));
  if (s.max_width) line("max_width", num(*s.max_width));
  if (s.max_height) line("max_height", num(*s.max_height));
  if (s.aspect_ratio) line("aspect_ratio", num(*s.aspect_ratio));
  if (s.padding) line("padding", dump_sides(*s.padding));
  if (s.margin) line("margin", dump_sides(*s.margin));
  if (s.gap) line("gap", num(*s.gap));
  if (s.cross_gap) line("cross_gap", num(*s.cross_gap));
  if (s.direction) line("direction", kDirections[static_cast<int>(*s.direction)]);
  // The condition asks whether the field is set, not whether it is true: a wrap set to false still
  // prints "wrap false". The other flags work the same way.
  if (s.wrap) line("wrap", fmt::format("{}", *s.wrap));
  if (s.grid_column_flow) line("grid_column_flow", fmt::format("{}", *s.grid_column_flow));
  if (s.grid_placement) {
    const GridPlacement& g = *s.grid_placement;
    // A missing column or row prints as auto, while the spans always have a number.
    line("grid_placement",
         fmt::format("column {} row {} spans {} {}", g.column ? num(*g.column) : "auto",
                     g.row ? num(*g.row) : "auto", g.column_span, g.row_span));
  }
  align("align_items", s.align_items);
  align("justify_items", s.justify_items);
  align("align_self", s.align_self);
  align("justify_self", s.justify_self);
  justify("justify", s.justify);
  // Uses the justify table despite its name, because the field holds a Justify value.
  justify("align_content", s.align_content);
  if (s.pin) {
    line("pin", fmt::format("{} offset ({}, {})", kAnchors[static_cast<int>(s.pin->anchor)],
                            s.pin->offset_x, s.pin->offset_y));
  }
  if (s.clip) line("clip", fmt::format("{}", *s.clip));
  if (s.isolate) line("isolate", fmt::format("{}", *s.isolate));
  if (s.background) line("background", dump_paint(*s.background));
  if (s.border) line("border", dump_border(*s.border));
  if (s.corner_radii) line("corner_radii", dump_sides(*s.corner_radii));
  // A list that is set but empty prints "0 shadow(s)", which keeps it apart from a list that was
  // never set. Each shadow then gets its own line, two spaces further in.
  if (s.box_shadows) {
    line("box_shadows", fmt::format("{} shadow(s)", s.box_shadows->size()));
    for (const tovu_gfx::BoxShadow& b : *s.box_shadows) {
      out +=
          fmt::format("{}  offset ({}, {}) blur {} spread {} {}{}\n", pad, b.offset.x, b.offset.y,
                      b.blur, b.spread, dump_color(b.color), b.inset ? " inset" : "");
    }
  }
  if (s.opacity) line("opacity", num(*s.opacity));
  if (s.backdrop_blur) line("backdrop_blur", num(*s.backdrop_blur));
  if (s.transform) {
    const auto& t = *s.transform;
    line("transform", fmt::format("({}, {}, {}, {}, {}, {})", t.a, t.b, t.c, t.d, t.e, t.f));
  }
  if (s.cursor) line("cursor", kCursors[static_cast<int>(*s.cursor)]);
  if (s.font_family) {
    // Generic families print as a bare word and named ones in quotes, so a font called Serif can't
    // be confused with the generic serif.
    line("font_family", s.font_family->is_generic()
                            ? std::string(kGenerics[static_cast<int>(s.font_family->generic())])
                            : fmt::format("\"{}\"", s.font_family->name()));
  }
  if (s.font_size) line("font_size", num(*s.font_size));
  if (s.font_weight) line("font_weight", fmt::format("{}", *s.font_weight));
  // Printed as the enum's number, as is text_align below, so no word table has to follow these
  // enums.
  if (s.font_style) line("font_style", fmt::format("{}", static_cast<int>(*s.font_style)));
  if (s.text_paint) line("text_paint", dump_paint(*s.text_paint));
  if (s.line_height) line("line_height", num(*s.line_height));
  if (s.max_lines) line("max_lines", fmt::format("{}", *s.max_lines));
  if (s.ellipsis) line("ellipsis", fmt::format("{}", *s.ellipsis));
  if (s.text_align) line("text_align", fmt::format("{}", static_cast<int>(*s.text_align)));
  // Text shadows are given as a count only, unlike box shadows, which are listed one by one.
  if (s.text_shadows) line("text_shadows", fmt::format("{} shadow(s)", s.text_shadows->size()));
  if (s.transition) {
    line("transition",
         fmt::format("over {} after {} {}", dump_duration(s.transition->duration),
                     dump_duration(s.transition->delay), dump_easing(s.transition->easing)));
  }
  if (s.enter) line("enter", dump_presence(*s.enter));
  if (s.exit) line("exit", dump_presence(*s.exit));
  // A null override prints nothing, while one that points to an empty style still prints its name.
  // The recursive call works out its own padding from the greater depth and stops where a style
  // has no overrides left.
  auto nested = [&](std::string_view name, const std::shared_ptr<const Style>& o) {
    if (!o) return;
    out += fmt::format("{}{}\n", pad, name);
    dump_style(out, *o, depth + 1);
  };
  nested("hover", s.hover);
  nested("active", s.active);
  nested("focus", s.focus);
  nested("disabled", s.disabled);
  nested("selected", s.selected);
}

inline std::string dump_style_text(const Style& s) {
  std::string out;
  dump_style(out, s, 0);
  return out;
}

// The quotes and the word custom keep a custom kind named Button apart from the built-in Button,
// just as their equality does.
inline std::string dump_kind(const WidgetKind& k) {
  return k.is_builtin() ? std::string(builtin_kind_name(k.builtin()))
                        : fmt::format("custom \"{}\"", k.custom_name());
}

// The key sits at the left margin and the style starts at depth 1, so entries are easy to tell
// apart in a long dump.
inline std::string dump_entry(const WidgetStyle& e) {
  std::string out = fmt::format("kind {}\n", dump_kind(e.kind));
  dump_style(out, e.style, 1);
  return out;
}

// Shares its name with the overload above, so callers handle both lists alike and the entry's type
// picks the right header line.
inline std::string dump_entry(const VariantStyle& e) {
  std::string out = fmt::format("variant {} \"{}\"\n", dump_kind(e.kind), e.variant.name.view());
  dump_style(out, e.style, 1);
  return out;
}

inline std::string dump_theme(const Theme& theme) {
  std::string out;
  // Of the base style, only the font size and text paint are written.
  out += fmt::format("base\n  font_size {}\n  text_paint {}\n", theme.base.font_size,
                     dump_paint(theme.base.text_paint));
  // Entries keep their list order. Order matters because the first of two entries for one kind is
  // the one used, so swapping them has to show in the text.
  for (const WidgetStyle& e : theme.widget_styles) out += dump_entry(e);
  for (const VariantStyle& e : theme.variant_styles) out += dump_entry(e);
  return out;
}

// The entries (kind, or kind and variant) whose dumps differ between two themes with the same
// keys in the same order, in that order.
inline std::vector<std::string> changed_entries(const Theme& a, const Theme& b) {
  std::vector<std::string> changed;
  // These must be EXPECT checks, as gtest's ASSERT macros need a function that returns void.
  // Execution goes on after a mismatch, so the loops stop at the shorter list and never read past
  // its end.
  EXPECT_EQ(a.widget_styles.size(), b.widget_styles.size());
  EXPECT_EQ(a.variant_styles.size(), b.variant_styles.size());
  for (std::size_t i = 0; i < std::min(a.widget_styles.size(), b.widget_styles.size()); ++i) {
    EXPECT_EQ(a.widget_styles[i].kind, b.widget_styles[i].kind);
    // The texts are compared, not the styles, so a reported entry always has a visible difference
    // to look at.
    if (dump_entry(a.widget_styles[i]) != dump_entry(b.widget_styles[i])) {
      changed.push_back(dump_kind(a.widget_styles[i].kind));
    }
  }
  for (std::size_t i = 0; i < std::min(a.variant_styles.size(), b.variant_styles.size()); ++i) {
    // The text starts with the kind and variant, so a mismatch in the keys also counts as a
    // change, reported under the name from the first theme, such as "Button primary".
    if (dump_entry(a.variant_styles[i]) != dump_entry(b.variant_styles[i])) {
      changed.push_back(dump_kind(a.variant_styles[i].kind) + " " +
                        std::string(a.variant_styles[i].variant.name.view()));
    }
  }
  return changed;
}

}  // namespace tovu_ui::style::testing

// Readable failures for the values the style tests compare.
namespace tovu_gfx {
// gtest finds PrintTo through the namespace of the argument's type, so each overload has to live
// beside its type and not in the testing namespace. An optional paint is printed through this one
// too.
inline void PrintTo(const Paint& p, std::ostream* os) {
  *os << tovu_ui::style::testing::dump_paint(p);
}
}  // namespace tovu_gfx
namespace tovu_ui::style {
inline void PrintTo(const Border& b, std::ostream* os) {
  *os << testing::dump_border(b);
}
}  // namespace tovu_ui::style
namespace tovu_ui::layout {
// Size belongs to the layout namespace, so its overload can't join the one for Border.
inline void PrintTo(const Size& s, std::ostream* os) {
  *os << tovu_ui::style::testing::dump_size(s);
}
}  // namespace tovu_ui::layout
