/*
 * Checks how partly filled styles combine into the final look of a widget. The first tests work on
 * Style alone: what a merge replaces, what it keeps, what copies share and when a style counts as
 * empty. The next ones feed a Theme through resolve_style, which stacks the kind's style, the
 * variant's, the scoped ones and the widget's own on top of values inherited from a parent. The
 * last ones cover the theme's lists, the index over them and the equality that lookups depend on.
 * Tests share only the colours and the shadow helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>

#include "tovu_ui/style/preset/carbon.h"
#include "tovu_ui/style/resolve.h"
#include "tovu_ui/style/theme.h"

namespace tovu_ui::style {
namespace {

using tovu_core::color::Color;
using tovu_gfx::BoxShadow;
using tovu_gfx::Paint;

const Color RED{1, 0, 0, 1}, GREEN{0, 1, 0, 1}, BLUE{0, 0, 1, 1};

// Only the blur varies, so a test can tell from that one number which shadow came through.
BoxShadow shadow(float blur) {
  return BoxShadow{{0, 1}, blur, 0, {0, 0, 0, 0.5f}, false};
}

TEST(Style, MergeReplacesFieldsAndListsAndMergesOverrides) {
  // Merging two unset styles must not create anything, not even an override that points to an
  // empty style.
  Style empty = Style::merge(Style{}, Style{});
  EXPECT_FALSE(empty.width || empty.background || empty.box_shadows || empty.hover);

  // Base and overlay both set shadows and a hover override, but only the base sets a gap. The
  // lists must not join, the gap must survive, and the two hover styles must merge field by field:
  // background RED gives way to GREEN while opacity 0.5 stays.
  Style base = Style{}.shadow(shadow(1)).shadow(shadow(2)).with_gap(4).on_hover(
      [](Style s) { return s.bg(RED).with_opacity(0.5f); });
  Style overlay = Style{}.shadow(shadow(9)).on_hover([](Style s) { return s.bg(GREEN); });
  Style merged = Style::merge(base, overlay);
  ASSERT_EQ(merged.box_shadows->size(), 1u);  // replaced, never appended
  EXPECT_EQ((*merged.box_shadows)[0].blur, 9);
  EXPECT_EQ(merged.gap, 4);
  ASSERT_TRUE(merged.hover);
  EXPECT_EQ(merged.hover->background, Paint::solid(GREEN));
  EXPECT_EQ(merged.hover->opacity, 0.5f);  // the base's hover field survives

  // With no hover on the base side there is nothing to merge into, so the overlay's override has
  // to come through by itself.
  Style only_overlay = Style::merge(Style{}, overlay);
  EXPECT_EQ(only_overlay.hover->background, overlay.hover->background);

  // A border is replaced as a whole. The second call carries no paint, so the RED of the first is
  // gone instead of filling the gap, and the widths become 2, 0, 2, 0.
  Style twice = Style{}
                    .with_border({Paint::solid(RED), {1, 1, 1, 1}})
                    .with_border({std::nullopt, {2, 0, 2, 0}});
  EXPECT_FALSE(twice.border->paint);
  EXPECT_EQ(twice.border->widths[0], 2);

  // Both calls write the same text_paint field, so the later solid colour wins over the gradient.
  Style text = Style{}.with_text_paint(Paint::gradient({})).color(BLUE);
  EXPECT_EQ(text.text_paint, Paint::solid(BLUE));
}

TEST(Style, CopiesShareImmutableParts) {
  auto family = tovu_text::collection::FontFamily::named("Inter");
  Style a = Style{}.with_font_family(family).on_hover([](Style s) { return s.bg(RED); });
  Style b = a;
  // Comparing addresses, not values, proves that the copy points to the same override and the same
  // name characters.
  EXPECT_EQ(a.hover.get(), b.hover.get());
  EXPECT_EQ(a.font_family->name().data(), b.font_family->name().data());
}

// Empty means no field and no override at all: any one of them set, even to its default value,
// makes a style that is not empty.
TEST(Style, EmptyOnlyWithNothingSet) {
  using Set = void (*)(Style&);
  // One entry per case, each setting a single field to a default or zero value. The lambdas
  // capture nothing, so they convert to plain function pointers. A field added to Style needs its
  // own entry, as the loop below can only check what is listed.
  const Set one_field[] = {
      [](Style& s) { s.width.emplace(); },
      [](Style& s) { s.height.emplace(); },
      [](Style& s) { s.min_width = 0; },
      [](Style& s) { s.min_height = 0; },
      [](Style& s) { s.max_width = 0; },
      [](Style& s) { s.max_height = 0; },
      [](Style& s) { s.aspect_ratio = 0; },
      [](Style& s) { s.padding.emplace(); },
      [](Style& s) { s.margin.emplace(); },
      [](Style& s) { s.gap = 0; },
      [](Style& s) { s.cross_gap = 0; },
      [](Style& s) { s.direction.emplace(); },
      [](Style& s) { s.wrap = false; },
      [](Style& s) { s.grid_column_flow = false; },
      [](Style& s) { s.grid_placement.emplace(); },
      [](Style& s) { s.align_items.emplace(); },
      [](Style& s) { s.justify_items.emplace(); },
      [](Style& s) { s.align_self.emplace(); },
      [](Style& s) { s.justify_self.emplace(); },
      [](Style& s) { s.justify.emplace(); },
      [](Style& s) { s.align_content.emplace(); },
      [](Style& s) { s.pin.emplace(); },
      [](Style& s) { s.clip = false; },
      [](Style& s) { s.isolate = false; },
      [](Style& s) { s.background.emplace(); },
      [](Style& s) { s.border.emplace(); },
      [](Style& s) { s.corner_radii.emplace(); },
      [](Style& s) { s.box_shadows.emplace(); },
      [](Style& s) { s.opacity = 0; },
      [](Style& s) { s.backdrop_blur = 0; },
      [](Style& s) { s.transform.emplace(); },
      [](Style& s) { s.cursor.emplace(); },
      [](Style& s) { s.font_family.emplace(); },
      [](Style& s) { s.font_size = 0; },
      [](Style& s) { s.font_weight = 0; },
      [](Style& s) { s.font_style = tovu_ui::style::FontStyle::Normal; },
      [](Style& s) { s.text_paint.emplace(); },
      [](Style& s) { s.line_height = 0; },
      [](Style& s) { s.max_lines = 0; },
      [](Style& s) { s.ellipsis = false; },
      [](Style& s) { s.text_align = tovu_ui::style::TextAlign::Start; },
      [](Style& s) { s.text_shadows.emplace(); },
      [](Style& s) { s.transition.emplace(); },
      [](Style& s) { s.enter.emplace(); },
      [](Style& s) { s.exit.emplace(); },
      [](Style& s) { s.hover = std::make_shared<const Style>(); },
      [](Style& s) { s.active = std::make_shared<const Style>(); },
      [](Style& s) { s.focus = std::make_shared<const Style>(); },
      [](Style& s) { s.disabled = std::make_shared<const Style>(); },
      [](Style& s) { s.selected = std::make_shared<const Style>(); },
  };
  EXPECT_TRUE(Style{}.empty());
  EXPECT_TRUE(Style::merge(Style{}, Style{}).empty());
  for (std::size_t i = 0; i < std::size(one_field); ++i) {
    // A fresh style each time keeps a field set by an earlier entry from hiding a failure. The
    // number printed on failure is the zero-based position in the table.
    Style s;
    one_field[i](s);
    EXPECT_FALSE(s.empty()) << "field " << i;
    EXPECT_FALSE(Style(s).empty()) << "copy of field " << i;
  }
}

// One row of the table below: the widget state passed to resolve_style and the background expected
// from it. The name labels a failure through SCOPED_TRACE.
struct ResolveCase {
  const char* name;
  StateFlags flags;
  Color expected;
};

TEST(ResolveStyle, LayersAndOverridesApplyInOrder) {
  Theme theme = Theme::dark();
  theme.set_widget_style(WidgetKind::Button,
                         Style{}.bg(RED).on_hover([](Style s) { return s.bg(GREEN); }));
  // The variant sets nothing but a selected override, so the kind's own colours show through
  // whenever the widget is not selected.
  theme.set_variant_style(WidgetKind::Button, "primary",
                          Style{}.on_selected([](Style s) { return s.bg(BLUE); }));
  const ResolvedStyle parent = theme.base;
  const std::optional<Variant> primary = Variant("primary");

  // With hovered and selected both on, the background goes from RED to the kind's GREEN and ends
  // at the variant's BLUE.
  const ResolveCase cases[] = {
      {"kind style", {}, RED},
      {"kind hover", {.hovered = true}, GREEN},
      {"variant selected beats kind hover", {.hovered = true, .selected = true}, BLUE},
      {"selected without hover", {.selected = true}, BLUE},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResolvedStyle r =
        resolve_style(theme, parent, WidgetKind::Button, primary, {}, Style{}, c.flags);
    EXPECT_EQ(r.background, Paint::solid(c.expected));
  }

  // The own layer comes last: its plain background beats the kind's hover override.
  ResolvedStyle own = resolve_style(theme, parent, WidgetKind::Button, std::nullopt, {},
                                    Style{}.bg(BLUE), {.hovered = true});
  EXPECT_EQ(own.background, Paint::solid(BLUE));

  // Scoped styles apply in push order, between the variant and the own style.
  const Style scoped[] = {Style{}.with_gap(1).with_opacity(0.3f), Style{}.with_gap(2)};
  // The gap goes from 1 to 2. The opacity is 0.3 after the first scoped style, is left alone by
  // the second, and ends at the own style's 0.9.
  ResolvedStyle s = resolve_style(theme, parent, WidgetKind::Button, std::nullopt, scoped,
                                  Style{}.with_opacity(0.9f), {});
  EXPECT_EQ(s.gap, 2);
  EXPECT_EQ(s.opacity, 0.9f);

  // An unknown variant changes nothing.
  ResolvedStyle unknown =
      resolve_style(theme, parent, WidgetKind::Button, Variant("nope"), {}, Style{}, {});
  EXPECT_EQ(unknown.background, Paint::solid(RED));
}

TEST(ResolveStyle, TextInheritanceAndLimits) {
  Theme theme = Theme::dark();
  ResolvedStyle parent = theme.base;
  // The parent gets three text properties and one layout property, so the checks below can tell
  // what a child inherits from what it must not.
  parent.apply(Style{}.with_font_size(20).with_max_lines(3).with_gap(7).color(RED), {});
  ResolvedStyle plain =
      resolve_style(theme, parent, WidgetKind::Plain, std::nullopt, {}, Style{}, {});
  EXPECT_EQ(plain.font_size, 20);
  EXPECT_EQ(plain.max_lines, 3u);
  EXPECT_EQ(plain.text_paint, Paint::solid(RED));
  EXPECT_EQ(plain.gap, 0);  // not a text property
  // A max_lines of 0 means no limit. It has to clear the inherited 3 and leave the resolved value
  // unset, not store a limit of zero lines.
  ResolvedStyle unlimited = resolve_style(theme, parent, WidgetKind::Plain, std::nullopt, {},
                                          Style{}.with_max_lines(0), {});
  EXPECT_FALSE(unlimited.max_lines);

  ResolvedStyle r;
  // Applying a style to an already resolved one follows the same rule as merging: the three
  // shadows give way to the single new one.
  r.box_shadows = {shadow(1), shadow(2), shadow(3)};
  r.apply(Style{}.shadow(shadow(5)), {});
  EXPECT_EQ(r.box_shadows.size(), 1u);

  // The size is written straight into the resolved style. text_style must turn NaN, negative and
  // infinite sizes into 0 before they get any further.
  for (float bad : {NAN, -INFINITY, -2.0f, INFINITY}) {
    r.font_size = bad;
    EXPECT_EQ(r.text_style().size, 0.0f) << bad;
  }
}

TEST(Theme, LookupsAndRestyling) {
  Theme theme = Theme::from_tokens(preset::carbon::dark_tokens());
  EXPECT_EQ(theme.base.font_size, 13);
  EXPECT_EQ(theme.base.text_paint, Paint::solid(Color::from_rgba8(0xF2, 0xF2, 0xF2)));
  // The lookups on their own, without the derived entries.
  theme.widget_styles.clear();
  theme.variant_styles.clear();

  // Restyling a kind that has no entry yet adds one.
  theme.restyle(WidgetKind::Label, Style{}.with_gap(3));
  ASSERT_EQ(theme.widget_styles.size(), 1u);
  EXPECT_EQ(theme.widget_styles[0].style.gap, 3);
  // A second kind after Label makes the order visible, so the next restyle can be seen to merge
  // into entry 0 instead of moving it to the end.
  theme.set_widget_style(WidgetKind::Row, Style{});
  theme.restyle(WidgetKind::Label, Style{}.with_opacity(0.5f));
  ASSERT_EQ(theme.widget_styles.size(), 2u);
  EXPECT_EQ(theme.widget_styles[0].kind, WidgetKind::Label);  // position kept
  EXPECT_EQ(theme.widget_styles[0].style.gap, 3);
  EXPECT_EQ(theme.widget_styles[0].style.opacity, 0.5f);

  // The entry is stored under owned names and later looked up with literals, so names have to
  // match by their text and not by where they are stored.
  const WidgetKind custom = WidgetKind::custom(StyleName::owned("Sparkline"));
  theme.restyle_variant(custom, Variant::owned("thin"), Style{}.with_gap(9));
  EXPECT_EQ(theme.variant_style(custom, "thin")->gap, 9);
  EXPECT_EQ(theme.variant_style(custom, "thick"), nullptr);
  ResolvedStyle r = resolve_style(theme, theme.base, WidgetKind::custom("Sparkline"),
                                  Variant("thin"), {}, Style{}, {});
  EXPECT_EQ(r.gap, 9);

  // Two entries for one kind: only the first is used.
  theme.widget_styles.push_back({WidgetKind::Label, Style{}.with_gap(99)});
  EXPECT_EQ(theme.widget_style(WidgetKind::Label)->gap, 3);
}

// The index answers as the list walk does: first entries, duplicates, custom kinds, kinds
// without a style, and a list changed after indexing.
TEST(Theme, IndexedLookupMatchesTheWalk) {
  // The fixed seed gives the same sequence on every run, so a reported round can be reproduced.
  std::mt19937 rng(30);
  const WidgetKind customs[] = {WidgetKind::custom("Knob"), WidgetKind::custom("Dial")};
  auto random_kind = [&] {
    // About one pick in eight is a custom kind; the others spread over the built-in ones.
    if (rng() % 8 == 0) return customs[rng() % 2];
    return WidgetKind(static_cast<WidgetKind::Builtin>(rng() % WidgetKind::BUILTIN_COUNT));
  };
  for (int round = 0; round < 200; ++round) {
    Theme theme;
    const std::size_t entries = rng() % 120;
    for (std::size_t i = 0; i < entries; ++i) {
      // The gap is the entry's position, so no two entries of a round hold the same style, even
      // when they share a kind.
      theme.widget_styles.push_back({random_kind(), Style{}.with_gap(static_cast<float>(i))});
    }
    ThemeIndex index;
    index.index(theme);
    // Every third round drops the first entry after indexing. All later entries then sit one place
    // lower than when the index was built, and the answers must still match the walk.
    if (round % 3 == 0 && !theme.widget_styles.empty()) {
      theme.widget_styles.erase(theme.widget_styles.begin());
    }
    // Asks for every built-in kind, stored or not, so misses are compared as well as hits.
    for (int k = 0; k < WidgetKind::BUILTIN_COUNT; ++k) {
      const WidgetKind kind(static_cast<WidgetKind::Builtin>(k));
      EXPECT_EQ(index.widget_style(theme, kind), theme.widget_style(kind)) << round << " " << k;
    }
    for (const WidgetKind& kind : customs) {
      EXPECT_EQ(index.widget_style(theme, kind), theme.widget_style(kind)) << round;
    }
  }
}

TEST(WidgetKind, EqualityAndNames) {
  EXPECT_EQ(WidgetKind::custom("Knob"), WidgetKind::custom(StyleName::owned("Knob")));
  // A custom kind never equals a built-in one, even when it carries the same name.
  EXPECT_NE(WidgetKind::custom("Button"), WidgetKind(WidgetKind::Button));
  EXPECT_EQ(builtin_kind_name(WidgetKind::LegendSwatch), "LegendSwatch");
  // Pins the number as well as the name, so renumbering the kinds fails here.
  EXPECT_EQ(static_cast<int>(WidgetKind::LegendSwatch), 85);
  EXPECT_EQ(Variant("muted"), Variant::owned("muted"));

  std::vector<TextShadow> a{{1, 2, 3, {0.1f, 0.2f, 0.3f, 1}}}, b = a;
  EXPECT_EQ(a, b);
  b[0].color.g = 0.25f;
  EXPECT_NE(a, b);
  b = a;
  // NaN is not equal to itself, so a list holding one must differ even from itself. A comparison
  // by bytes or by address would wrongly call it equal.
  b[0].blur = NAN;
  EXPECT_NE(b, b);
}

}  // namespace
}  // namespace tovu_ui::style
