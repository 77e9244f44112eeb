/*
 * Resolves the launcher theme into finished looks and compares them as text with a table of
 * expected values. look() passes a widget kind, an optional variant and a set of states to
 * resolve_style, property() writes one field of the result as a string, and LooksAsData checks
 * that string against the table row that asked for it. Other theme tests use the same helpers to
 * compare two looks with each other, and one compares the tokens with the dark preset's. The last
 * test checks the colour era_color gives a game version. Each test builds the theme it needs, so
 * their order doesn't matter.
 */
#include "ui/theme.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "tovu_ui/style/resolve.h"

namespace orvik::ui::theme {
namespace {

using tovu_core::color::Color;
using tovu_ui::style::ResolvedStyle;
using tovu_ui::style::StateFlags;
using tovu_ui::style::Theme;
using tovu_ui::style::WidgetKind;
using K = WidgetKind;

// A colour as "#RRGGBB", with "@alpha" when not opaque: the palette's own notation.
std::string hex(const Color& c) {
  // Rounds to the nearest step, because a channel stored as 228/255 can come back as 227.99999 and
  // a plain cast would print E3 instead of E4. Nothing is clamped: a channel outside 0 to 1
  // wouldn't print as two digits.
  auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  std::string out = fmt::format("#{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
  // fmt writes the shortest decimal that reads back as the same number, so 0.45 prints as "@0.45",
  // while an alpha that is slightly off prints its extra digits and fails the comparison.
  if (c.a != 1) out += fmt::format("@{}", c.a);
  return out;
}

// Keeps a missing paint apart from a transparent one: the table's border reads "none", the resting
// muted button's "#000000@0".
std::string paint(const std::optional<tovu_gfx::Paint>& p) {
  if (!p) return "none";
  const Color* c = std::get_if<Color>(&p->source);
  if (!c) return "not solid";
  // The paint's own opacity is written apart from the colour's alpha, so a look that fades by the
  // wrong one of the two doesn't match.
  return p->opacity == 1 ? hex(*c) : hex(*c) + fmt::format(" opacity {}", p->opacity);
}

// Writes the four values in index order: "1 0 1 0" on the splitter's border is a width of 1 on the
// first and third sides and none on the others.
std::string sides(const tovu_ui::style::Sides& s) {
  return fmt::format("{} {} {} {}", s[0], s[1], s[2], s[3]);
}

// One property of a resolved look, written as the table below writes it.
std::string property(const ResolvedStyle& r, std::string_view name) {
  if (name == "background") return paint(r.background);
  if (name == "text") return paint(r.text_paint);
  // Paint and widths go into one string, so a row fails if either is wrong; with no paint and no
  // widths it reads "none 0 0 0 0".
  if (name == "border") return paint(r.border.paint) + " " + sides(r.border.widths);
  if (name == "radius") return sides(r.corner_radii);
  if (name == "padding") return sides(r.padding);
  if (name == "weight") return fmt::format("{}", r.font_weight);
  if (name == "min_height") return r.min_height ? fmt::format("{}", *r.min_height) : "none";
  if (name == "width" || name == "height") {
    const tovu_ui::layout::Size& s = name == "width" ? r.width : r.height;
    // Indexed by the number of the size's kind, so the names must stand in the order of that enum
    // and cover each of its values. "fixed 28" is entry 0 followed by the value 28.
    static constexpr const char* kKinds[] = {"fixed", "preferred", "auto", "fraction", "percent"};
    return fmt::format("{} {}", kKinds[static_cast<int>(s.kind)], s.value);
  }
  // is_generic() is asked first, so generic() is only called on a generic family. Any named
  // family, and any generic one but sans serif, reads "other".
  if (name == "family") {
    return r.font_family.is_generic() &&
                   r.font_family.generic() == tovu_text::collection::GenericFamily::SansSerif
               ? "sans"
               : "other";
  }
  if (name == "transition") {
    if (!r.transition) return "none";
    const auto& t = *r.transition;
    // Dividing by 1000000 takes nanoseconds to milliseconds: 80000000 prints as 80. The easing
    // curve is written as its enum number, the 2 that ends kQuick.
    return fmt::format("{}ms after {}ms kind {}", t.duration.count() / 1000000,
                       t.delay.count() / 1000000, static_cast<int>(t.easing.kind));
  }
  if (name == "shadows") {
    std::string out;
    // Shadows are written in list order, each closed by a semicolon, so a look with one shadow too
    // many gives a longer string and doesn't match a row that names one.
    for (const tovu_gfx::BoxShadow& s : r.box_shadows) {
      out += fmt::format("({}, {}) blur {} spread {} {}{};", s.offset.x, s.offset.y, s.blur,
                         s.spread, hex(s.color), s.inset ? " inset" : "");
    }
    return out.empty() ? "none" : out;
  }
  // Reports a misspelt property in its own right. The empty result alone would go unnoticed where
  // two looks are compared with each other, since both sides would be empty and equal.
  ADD_FAILURE() << "no property " << name;
  return {};
}

// Looks for each state's name anywhere in the text, so "hover+active" sets two flags and "" sets
// none. This works because none of the five names is contained in another; an unknown word is
// ignored.
StateFlags flags_of(std::string_view states) {
  auto has = [&](std::string_view s) { return states.find(s) != std::string_view::npos; };
  // The flags are filled by position, so this order must follow the fields of StateFlags.
  return StateFlags{has("hover"), has("active"), has("focus"), has("disabled"), has("selected")};
}

// The look of a widget with nothing set on it: only the theme, the kind, the variant and the
// states go in, and the two empty arguments add nothing.
ResolvedStyle look(const Theme& theme, WidgetKind kind, std::string_view variant,
                   std::string_view states) {
  std::optional<tovu_ui::style::Variant> v;
  // An empty name means no variant at all, which is passed as an empty optional and not as a
  // variant called "".
  if (!variant.empty()) v = tovu_ui::style::Variant::owned(variant);
  return tovu_ui::style::resolve_style(theme, theme.base, kind, v, {}, {}, flags_of(states));
}

// One expected property of one look. An empty variant means none and empty states mean at rest;
// `expected` must be spelled exactly as property() writes it.
struct Case {
  WidgetKind::Builtin kind;
  const char* variant;
  const char* states;
  const char* property;
  const char* expected;
};

constexpr const char* kQuick = "80ms after 0ms kind 2";  // EaseOut
// Ends with the semicolon property() puts after each shadow; without it no row using this would
// match.
constexpr const char* kPanelShadow = "(0, 4) blur 12 spread 0 #000000@0.45;";

// Every override of the launcher, state by state, plus token looks the overrides leave alone.
constexpr Case kCases[] = {
    // Buttons: raised fill and border at rest.
    {K::Button, "", "", "background", "#2A2A2E"},
    {K::Button, "", "", "text", "#E4E4E7"},
    {K::Button, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::Button, "", "", "padding", "0 12 0 12"},
    {K::Button, "", "", "radius", "4 4 4 4"},
    {K::Button, "", "", "transition", kQuick},
    {K::Button, "", "", "min_height", "28"},
    {K::Button, "", "hover", "background", "#333338"},
    {K::Button, "", "hover+active", "background", "#3B3B41"},
    {K::Button, "", "disabled", "background", "#1E1E21"},
    {K::Button, "", "disabled", "text", "#95959D@0.5"},
    {K::Button, "", "focus", "shadows", "(0, 0) blur 0 spread 1 #F5C04A;"},
    {K::Button, "primary", "", "background", "#F5C04A"},
    {K::Button, "primary", "", "text", "#1C1500"},
    {K::Button, "primary", "", "border", "#F5C04A 1 1 1 1"},
    {K::Button, "primary", "", "weight", "700"},
    {K::Button, "primary", "hover", "background", "#F8CE6E"},
    {K::Button, "primary", "hover+active", "background", "#F5C04A"},
    {K::Button, "primary", "disabled", "background", "#2A2A2E"},
    {K::Button, "primary", "disabled", "text", "#95959D@0.5"},
    {K::Button, "primary", "disabled", "border", "#3A3A40 1 1 1 1"},
    // "muted" shows neither fill nor border until hovered.
    {K::Button, "muted", "", "background", "#000000@0"},
    {K::Button, "muted", "", "border", "#000000@0 1 1 1 1"},
    {K::Button, "muted", "hover", "background", "#333338"},
    {K::Button, "muted", "hover", "border", "#3A3A40 1 1 1 1"},
    {K::Button, "muted", "hover+active", "background", "#3B3B41"},
    {K::Button, "muted", "disabled", "background", "#000000@0"},
    {K::Button, "muted", "disabled", "text", "#95959D@0.5"},
    {K::Button, "danger", "", "background", "#FF6B7A@0.14"},
    {K::Button, "danger", "", "text", "#FF6B7A"},
    {K::Button, "danger", "", "border", "#FF6B7A@0.4 1 1 1 1"},
    {K::Button, "danger", "hover", "background", "#FF6B7A@0.24"},
    {K::Button, "danger", "hover+active", "background", "#FF6B7A@0.3"},
    // Fields.
    {K::TextInput, "", "", "background", "#141416"},
    {K::TextInput, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::TextInput, "", "", "radius", "4 4 4 4"},
    {K::TextInput, "", "", "transition", kQuick},
    {K::TextInput, "", "focus", "border", "#F5C04A 1 1 1 1"},
    {K::TextInput, "", "focus", "background", "#141416"},
    {K::Dropdown, "", "", "background", "#141416"},
    {K::Dropdown, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::Dropdown, "", "", "radius", "4 4 4 4"},
    {K::Dropdown, "", "", "transition", kQuick},
    {K::Dropdown, "", "focus", "border", "#F5C04A 1 1 1 1"},
    {K::Segmented, "", "", "background", "#141416"},
    {K::Segmented, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::Segmented, "", "", "radius", "4 4 4 4"},
    {K::SegmentIndicator, "", "", "background", "#F5C04A"},
    {K::SegmentIndicator, "", "", "radius", "3 3 3 3"},
    // Overlays.
    {K::Modal, "", "", "background", "#1E1E21"},
    {K::Modal, "", "", "radius", "6 6 6 6"},
    {K::Modal, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::Modal, "", "", "shadows", kPanelShadow},
    {K::Popup, "", "", "background", "#2A2A2E"},
    {K::Popup, "", "", "radius", "4 4 4 4"},
    {K::Popup, "", "", "shadows", kPanelShadow},
    {K::Toast, "", "", "background", "#2A2A2E"},
    {K::Toast, "", "", "radius", "4 4 4 4"},
    {K::Toast, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::Tooltip, "", "", "background", "#3B3B41"},
    {K::Tooltip, "", "", "radius", "3 3 3 3"},
    {K::Tooltip, "", "", "text", "#E4E4E7"},
    {K::Tooltip, "", "", "shadows", kPanelShadow},
    {K::Scrim, "", "", "background", "#000000@0.45"},
    {K::MenuItem, "", "", "transition", kQuick},
    {K::MenuItem, "", "", "radius", "3 3 3 3"},
    {K::MenuItem, "", "hover", "background", "#F5C04A@0.2"},
    {K::MenuItem, "", "", "min_height", "28"},
    {K::DropdownOption, "", "", "transition", kQuick},
    {K::DropdownOption, "", "", "radius", "3 3 3 3"},
    {K::DropdownOption, "", "hover", "background", "#F5C04A@0.2"},
    // Surfaces.
    {K::Column, "card", "", "background", "#141416"},
    {K::Column, "card", "", "border", "#313136 1 1 1 1"},
    {K::Column, "card", "", "radius", "4 4 4 4"},
    {K::Row, "card", "", "background", "#141416"},
    {K::Row, "card", "", "border", "#313136 1 1 1 1"},
    {K::Row, "card", "", "radius", "4 4 4 4"},
    {K::Table, "", "", "background", "#141416"},
    {K::Table, "", "", "border", "none 0 0 0 0"},
    {K::Table, "", "", "radius", "0 0 0 0"},
    {K::HorizontalSeparator, "", "", "background", "#313136"},
    {K::Splitter, "", "", "background", "#1E1E21"},
    {K::Splitter, "", "", "border", "#313136 1 0 1 0"},
    {K::Splitter, "", "hover", "background", "#333338"},
    {K::Splitter, "", "hover+active", "background", "#3B3B41"},
    {K::ScrollThumb, "", "", "background", "#FFFFFF@0.16"},
    {K::ScrollThumb, "", "", "radius", "3 3 3 3"},
    {K::ProgressBar, "", "", "background", "#141416"},
    {K::ProgressBar, "", "", "border", "#3A3A40 1 1 1 1"},
    {K::ProgressBar, "", "", "radius", "2 2 2 2"},
    {K::ProgressFill, "", "", "background", "#F5C04A"},
    {K::ProgressFill, "", "", "radius", "2 2 2 2"},
    // Kinds no override names take the palette and the control height through the tokens.
    {K::Plain, "", "", "text", "#E4E4E7"},
    {K::Toggle, "", "", "min_height", "28"},
    {K::Tab, "", "", "min_height", "28"},
    {K::Tab, "", "", "text", "#95959D"},
    {K::TableRow, "", "", "height", "fixed 28"},
    {K::TableRow, "", "selected", "background", "#F5C04A@0.2"},
    {K::StepperButton, "", "", "width", "fixed 28"},
    // The dark preset's own rules never reach the launcher: it would make headings monospace.
    {K::Heading, "", "", "family", "sans"},
};

// Failures don't stop the loop, so one run lists every row that is off.
TEST(OrvikTheme, LooksAsData) {
  const Theme theme = orvik_theme();
  for (const Case& c : kCases) {
    // Rows share a single EXPECT line, so this trace is what tells which row failed.
    SCOPED_TRACE(fmt::format("{} \"{}\" [{}] {}", tovu_ui::style::builtin_kind_name(c.kind),
                             c.variant, c.states, c.property));
    EXPECT_EQ(property(look(theme, c.kind, c.variant, c.states), c.property), c.expected);
  }
}

// Compares the whole token set, so a token not named below has to equal the dark preset's. A new
// token override in the theme therefore needs its line here.
TEST(OrvikTheme, TokensKeepTheDarkSchemeWithTheLauncherPalette) {
  const Theme theme = orvik_theme();
  const auto dark = Theme::dark().tokens;
  // A second copy, so that `dark` keeps the preset's values for the control height check further
  // down.
  auto expected = dark;
  expected.background = palette::kBackground;
  expected.surface = palette::kSurface;
  expected.surface_raised = palette::kSurfaceRaised;
  expected.text = palette::kText;
  expected.text_muted = palette::kTextMuted;
  expected.accent = palette::kAccent;
  expected.on_accent = palette::kOnAccent;
  expected.border = palette::kBorder;
  expected.focus_ring = palette::kAccent;
  expected.danger = palette::kDanger;
  expected.selection = palette::kAccent.with_alpha(0.2f);
  expected.radius_small = 3;
  expected.radius_medium = 4;
  expected.radius_large = 6;
  // Gives the button's focus shadow its spread of 1. focus_rings() looks for exactly that spread
  // in the accent colour, so a change here or to focus_ring has to be made there too.
  expected.focus_ring_width = 1;
  expected.control_height = 28;
  EXPECT_EQ(theme.tokens, expected);
  // Shows that the 28 is an override: the preset has another height.
  EXPECT_EQ(dark.control_height, 24);
  // Both sides of the comparison above use the palette's constants, so a wrong constant would pass
  // it; the literals here and in the table pin the values themselves.
  EXPECT_EQ(hex(theme.tokens.background), "#1E1E21");
  EXPECT_EQ(hex(theme.tokens.on_accent), "#1C1500");
  // The base style is no part of the tokens, so its text colour is checked separately.
  EXPECT_EQ(paint(theme.base.text_paint), "#E4E4E7");
}

TEST(OrvikTheme, DisabledPrimaryLooksLikeAPlainButtonWithFadedText) {
  const Theme theme = orvik_theme();
  const ResolvedStyle plain = look(theme, K::Button, "", "");
  const ResolvedStyle off = look(theme, K::Button, "primary", "disabled");
  // Compares the resolved values and not their text, so any difference between the two backgrounds
  // or borders counts, not just what property() prints.
  EXPECT_EQ(off.background, plain.background);
  EXPECT_EQ(off.border, plain.border);
  EXPECT_EQ(paint(off.text_paint), "#95959D@0.5");
}

// Padding, minimum height and width are among the compared properties, and the border stays 1 wide
// on each side, so taking the focus doesn't resize a field.
TEST(OrvikTheme, FocusedFieldChangesItsBorderOnly) {
  const Theme theme = orvik_theme();
  for (WidgetKind::Builtin kind : {K::TextInput, K::Dropdown}) {
    SCOPED_TRACE(tovu_ui::style::builtin_kind_name(kind));
    const ResolvedStyle rest = look(theme, kind, "", "");
    const ResolvedStyle focused = look(theme, kind, "", "focus");
    for (std::string_view p :
         {"background", "text", "radius", "padding", "min_height", "transition", "width"}) {
      EXPECT_EQ(property(focused, p), property(rest, p)) << p;
    }
    EXPECT_EQ(property(focused, "border"), "#F5C04A 1 1 1 1");
  }
}

// The option the keys stand on (what Enter takes) must show on the open list, whose panel is
// the raised surface the toolkit would otherwise fill it with; it looks as a hovered option.
TEST(OrvikTheme, TheOptionTheKeysStandOnShowsOnItsList) {
  const Theme theme = orvik_theme();
  const std::string panel = property(look(theme, K::Popup, "choice list", ""), "background");
  const std::string resting = property(look(theme, K::DropdownOption, "", ""), "background");
  // "highlighted" is a variant and not a state, so hover rules don't reach it by themselves; the
  // last check ties the two together.
  const std::string keys = property(look(theme, K::DropdownOption, "highlighted", ""), "background");
  // Two comparisons are needed: a fill equal to the panel's can't be seen on it, and one equal to
  // a resting option's doesn't stand out from its neighbours.
  EXPECT_NE(keys, panel);
  EXPECT_NE(keys, resting);
  EXPECT_EQ(keys, property(look(theme, K::DropdownOption, "", "hover"), "background"));
}

TEST(EraColor, InVersionOrder) {
  struct EraCase {
    const char* version;
    const char* colour;
  };
  // The part after the dot sorts as decimal digits: 2.02 falls below 2.1 and goes with 2.0, and
  // 2.11 lies between 2.1 and 2.2. Read as whole numbers, 02 would equal 2 and 11 would come after
  // it, which would put both in the wrong era.
  constexpr EraCase kEras[] = {
      {"3.0", "#6D5FE0"},  {"2.2081", "#6D5FE0"}, {"2.200", "#6D5FE0"}, {"2.2", "#6D5FE0"},
      {"2.11", "#2F7FC8"}, {"2.1", "#2F7FC8"},    {"2.02", "#2E9468"},  {"2.0", "#2E9468"},
      {"2.00", "#2E9468"}, {"1.9", "#C27A2C"},    {"1.0", "#C27A2C"},   {"0.1", "#C27A2C"},
  };
  for (const EraCase& c : kEras) {
    auto v = gd::GdVersion::from_str(c.version);
    // Ends the test when a version doesn't parse, since the next line reads the optional's value.
    ASSERT_TRUE(v) << c.version;
    EXPECT_EQ(hex(era_color(*v)), c.colour) << c.version;
  }
}

}  // namespace
}  // namespace orvik::ui::theme
