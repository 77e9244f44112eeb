#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "tovu_ui/style/resolve.h"
#include "tovu_ui/style/theme.h"

namespace tovu_ui::style {
namespace {

using tovu_core::color::Color;
using tovu_gfx::Paint;

// A style setting a few fields, each from a small set of values, so that equal styles come up
// often. Values compare equal only when their bits are equal (no NaN, no -0).
Style random_style(std::mt19937& rng) {
  Style s;
  const float small[] = {0.0f, 1.0f, 2.5f};
  auto pick = [&] { return small[rng() % 3]; };
  const int fields = static_cast<int>(rng() % 4);
  for (int i = 0; i < fields; ++i) {
    switch (rng() % 20) {
      case 0:
        s.width = rng() % 2 ? layout::Size::fixed(pick()) : layout::Size::preferred(pick());
        break;
      case 1:
        s.height = layout::Size::fraction(pick());
        break;
      case 2:
        s.min_width = pick();
        break;
      case 3:
        s.padding = Sides{pick(), 0, pick(), 1};
        break;
      case 4:
        s.gap = pick();
        break;
      case 5:
        s.cross_gap = pick();
        break;
      case 6:
        s.direction = static_cast<Direction>(rng() % 4);
        break;
      case 7:
        s.grid_placement =
            GridPlacement{rng() % 2 ? std::optional<std::uint16_t>(rng() % 2) : std::nullopt,
                          std::nullopt, 1, static_cast<std::uint16_t>(rng() % 2)};
        break;
      case 8:
        s.justify = static_cast<Justify>(rng() % 3);
        break;
      case 9:
        s.pin = Pin{static_cast<Anchor>(rng() % 2), pick(), 0};
        break;
      case 10:
        s.bg(Color{pick(), 0, 0, 1});
        break;
      case 11:
        s.with_border({rng() % 2 ? std::optional(Paint::solid({0, 0, pick(), 1})) : std::nullopt,
                       {pick(), 0, 0, 0}});
        break;
      case 12:
        s.corner_radii = Sides{pick(), pick(), pick(), pick()};
        break;
      case 13:
        s.opacity = pick();
        break;
      case 14:
        s.font_size = pick();
        break;
      case 15:
        s.font_family.emplace(static_cast<tovu_text::collection::GenericFamily>(rng() % 2));
        break;
      case 16:
        s.color(Color{0, pick(), 0, 1});
        break;
      case 17:
        s.max_lines = rng() % 2;
        break;
      case 18:
        s.ellipsis = rng() % 2 == 0;
        break;
      default:
        s.transition = Transition{Duration(static_cast<int>(rng() % 2)), {}, Easing::ease_in()};
        break;
    }
  }
  if (rng() % 16 == 0) s.no_shadow();
  return s;
}

// Every field set in a form a key can hold: the most words a key is ever written with.
Style every_keyed_field() {
  Style s;
  s.width = layout::Size::fixed(1);
  s.height = layout::Size::fixed(2);
  s.min_width = s.min_height = s.max_width = s.max_height = s.aspect_ratio = 3;
  s.padding = s.margin = s.corner_radii = Sides{1, 2, 3, 4};
  s.gap = s.cross_gap = 5;
  s.direction = Direction::Row;
  s.wrap = s.grid_column_flow = s.clip = s.isolate = s.ellipsis = true;
  s.grid_placement = GridPlacement{1, 2, 3, 4};
  s.align_items = s.justify_items = s.align_self = s.justify_self = Align::End;
  s.justify = s.align_content = Justify::SpaceAround;
  s.pin = Pin{Anchor::Bottom, 1, 2};
  s.bg(Color{1, 0, 0, 1});
  s.with_border({Paint::solid({0, 1, 0, 1}), {1, 1, 1, 1}});
  s.no_shadow();
  s.opacity = s.backdrop_blur = s.font_size = s.line_height = 0.5f;
  s.transform = tovu_core::geom::Transform::scale(2);
  s.cursor = CursorShape::Pointer;
  s.font_family.emplace(tovu_text::collection::GenericFamily::Serif);
  s.font_weight = 700;
  s.font_style = tovu_ui::style::FontStyle::Italic;
  s.color({0, 0, 1, 1});
  s.max_lines = 3;
  s.text_align = tovu_ui::style::TextAlign::Left;
  s.text_shadows.emplace();
  s.transition = Transition{};
  s.enter = s.exit = Presence{};
  return s;
}

// The memo's key for a node, viewing the own style's key made into `own_key`; none when the
// own style has no key.
std::optional<LookKey> key_of(const ResolvedStyle* parent, const WidgetKind& kind,
                              const std::optional<Variant>& variant, const StateFlags& flags,
                              const Style& own, StyleKey& own_key) {
  if (!own_key.make_unless_empty(own)) return std::nullopt;
  return LookKey(parent, flags, kind, variant, own_key);
}

StateFlags random_flags(std::mt19937& rng) {
  const unsigned b = rng() % 4 == 0 ? rng() : 0;
  return {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0};
}

// Two styles with equal keys lay the same look on any resolved style.
TEST(StyleKey, EqualKeysLayEqualLooks) {
  std::mt19937 rng(7);
  std::vector<Style> styles;
  for (int i = 0; i < 300; ++i) styles.push_back(random_style(rng));
  Theme theme = Theme::dark();
  std::vector<ResolvedStyle> bases{theme.base};
  bases.push_back(theme.base);
  bases.back().max_lines = 3;
  bases.back().box_shadows.resize(2);
  bases.back().gap = 9;
  int equal_pairs = 0;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    StyleKey a;
    ASSERT_TRUE(a.make(styles[i])) << i;
    for (std::size_t j = i; j < styles.size(); ++j) {
      StyleKey b;
      ASSERT_TRUE(b.make(styles[j])) << j;
      for (const ResolvedStyle& base : bases) {
        ResolvedStyle x = base, y = base;
        x.apply(styles[i], {});
        y.apply(styles[j], {});
        if (a == b) {
          EXPECT_TRUE(x == y) << i << " " << j;
        }
      }
      equal_pairs += a == b && i != j;
    }
  }
  EXPECT_GT(equal_pairs, 100);  // the values are few, so many styles repeat
}

// Fields whose values compare equal but differ in bits or in meaning have different keys;
// styles the key cannot tell by their bits have none.
TEST(StyleKey, TellsBitsAndKindsApartAndRefusesWhatItCannotTell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Apart {
    const char* name;
    Style a, b;
  };
  const Apart apart[] = {
      {"zero and minus zero", Style{}.with_gap(0.0f), Style{}.with_gap(-0.0f)},
      {"same value, other field", Style{}.with_gap(1), Style{}.with_cross_gap(1)},
      {"fixed and preferred", Style{}.with_width(layout::Size::fixed(4)),
       Style{}.with_width(layout::Size::preferred(4))},
      {"no column and column 0", Style{}.with_grid_placement({std::nullopt, std::nullopt, 1, 1}),
       Style{}.with_grid_placement({0, std::nullopt, 1, 1})},
      {"no limit set and limit 0", Style{}, Style{}.with_max_lines(0)},
      {"blend mode", Style{}.with_background(Paint::solid({1, 0, 0, 1})),
       Style{}.with_background(Paint{Color{1, 0, 0, 1}, 1, tovu_gfx::BlendMode::Multiply})},
      {"border without and with paint", Style{}.with_border({std::nullopt, {1, 1, 1, 1}}),
       Style{}.with_border({Paint::solid({0, 0, 0, 0}), {1, 1, 1, 1}})},
      {"no shadows and shadows unset", Style{}.no_shadow(), Style{}},
      {"generic families", Style{}.with_font_family(tovu_text::collection::GenericFamily::Serif),
       Style{}.with_font_family(tovu_text::collection::GenericFamily::Monospace)},
      {"paint and text paint", Style{}.bg(Color{0, 0, 1, 1}), Style{}.color({0, 0, 1, 1})},
      {"enter and exit", Style{}.with_enter(Presence{}), Style{}.with_exit(Presence{})},
  };
  for (const Apart& c : apart) {
    StyleKey a, b;
    ASSERT_TRUE(a.make(c.a) && b.make(c.b)) << c.name;
    EXPECT_FALSE(a == b) << c.name;
  }

  // A NaN matches the same NaN: a copy of a style has the copy's key.
  const Style odd = Style{}.with_gap(nan).with_transform(tovu_core::geom::Transform::scale(nan));
  StyleKey a, b;
  ASSERT_TRUE(a.make(odd) && b.make(Style(odd)));
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(StyleKey(a) == b);

  const Style keyless[] = {
      Style{}.on_hover([](Style s) { return s.with_gap(1); }),
      Style{}.shadow(tovu_gfx::BoxShadow{}),
      Style{}.with_text_shadows({TextShadow{}}),
      Style{}.with_font_family(tovu_text::collection::FontFamily::named("Inter")),
      Style{}.bg(tovu_gfx::Gradient{}),
      Style{}.with_border({Paint::gradient({}), {1, 1, 1, 1}}),
      // More than a key holds.
      Style{}
          .with_enter(Presence{})
          .with_exit(Presence{})
          .with_transition(Transition{})
          .with_padding({1, 2, 3, 4}),
      every_keyed_field(),
  };
  for (const Style& s : keyless) {
    StyleKey k;
    EXPECT_FALSE(k.make(s));
  }
}

// Walking only the groups of fields a style sets makes the key walking every field makes: each
// field alone, and random mixes of them, including fields no key can hold and overrides.
TEST(StyleKey, GroupedWalkMakesTheFullWalksKey) {
  using Set = void (*)(Style&);
  const Set one_field[] = {
      [](Style& s) { s.width = layout::Size::fixed(1); },
      [](Style& s) { s.height = layout::Size::fraction(0.5f); },
      [](Style& s) { s.min_width = 1; },
      [](Style& s) { s.min_height = 2; },
      [](Style& s) { s.max_width = 3; },
      [](Style& s) { s.max_height = 4; },
      [](Style& s) { s.aspect_ratio = 5; },
      [](Style& s) {
        s.padding = Sides{1, 2, 3, 4};
      },
      [](Style& s) {
        s.margin = Sides{4, 3, 2, 1};
      },
      [](Style& s) { s.gap = 6; },
      [](Style& s) { s.cross_gap = 7; },
      [](Style& s) { s.direction = Direction::Row; },
      [](Style& s) { s.wrap = true; },
      [](Style& s) { s.grid_column_flow = true; },
      [](Style& s) {
        s.grid_placement = GridPlacement{1, 2, 3, 4};
      },
      [](Style& s) { s.align_items = Align::End; },
      [](Style& s) { s.justify_items = Align::Center; },
      [](Style& s) { s.align_self = Align::Stretch; },
      [](Style& s) { s.justify_self = Align::End; },
      [](Style& s) { s.justify = Justify::SpaceEvenly; },
      [](Style& s) { s.align_content = Justify::End; },
      [](Style& s) {
        s.pin = Pin{Anchor::Bottom, 1, 2};
      },
      [](Style& s) { s.clip = true; },
      [](Style& s) { s.isolate = true; },
      [](Style& s) {
        s.bg(Color{1, 0, 0, 1});
      },
      [](Style& s) {
        s.with_border({Paint::solid({0, 1, 0, 1}), {1, 1, 1, 1}});
      },
      [](Style& s) {
        s.corner_radii = Sides{2, 2, 2, 2};
      },
      [](Style& s) { s.no_shadow(); },
      [](Style& s) { s.opacity = 0.5f; },
      [](Style& s) { s.backdrop_blur = 3; },
      [](Style& s) { s.transform = tovu_core::geom::Transform::scale(2); },
      [](Style& s) { s.cursor = CursorShape::Pointer; },
      [](Style& s) { s.font_family.emplace(tovu_text::collection::GenericFamily::Serif); },
      [](Style& s) { s.font_size = 13; },
      [](Style& s) { s.font_weight = 700; },
      [](Style& s) { s.font_style = tovu_ui::style::FontStyle::Italic; },
      [](Style& s) {
        s.color({0, 0, 1, 1});
      },
      [](Style& s) { s.line_height = 1.5f; },
      [](Style& s) { s.max_lines = 2; },
      [](Style& s) { s.ellipsis = true; },
      [](Style& s) { s.text_align = tovu_ui::style::TextAlign::Left; },
      [](Style& s) { s.text_shadows.emplace(); },
      [](Style& s) { s.transition = Transition{}; },
      [](Style& s) { s.enter = Presence{}; },
      [](Style& s) { s.exit = Presence{}; },
      // No key holds these.
      [](Style& s) { s.shadow(tovu_gfx::BoxShadow{}); },
      [](Style& s) { s.bg(tovu_gfx::Gradient{}); },
      [](Style& s) { s.on_hover([](Style o) { return o.with_gap(1); }); },
      [](Style& s) { s.on_active([](Style o) { return o.with_gap(1); }); },
      [](Style& s) { s.on_focus([](Style o) { return o.with_gap(1); }); },
      [](Style& s) { s.on_disabled([](Style o) { return o.with_gap(1); }); },
      [](Style& s) { s.on_selected([](Style o) { return o.with_gap(1); }); },
  };
  auto same_both_ways = [](const Style& s) {
    StyleKey full, grouped;
    // The grouped key is written over a key holding other words: nothing of them may remain.
    grouped.make(Style{}.with_gap(9).with_opacity(0.25f));
    const bool has_full = full.make(s);
    const bool has_grouped = grouped.make_unless_empty(s);
    return has_full == has_grouped && (!has_full || full == grouped);
  };
  EXPECT_TRUE(same_both_ways(Style{}));
  for (std::size_t i = 0; i < std::size(one_field); ++i) {
    Style s;
    one_field[i](s);
    EXPECT_NE(s.set_groups(), 0u) << "field " << i;
    EXPECT_TRUE(same_both_ways(s)) << "field " << i;
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) {
    Style s;
    for (int n = static_cast<int>(rng() % 5); n > 0; --n) one_field[rng() % std::size(one_field)](s);
    ASSERT_TRUE(same_both_ways(s)) << i;
  }
}

// Which fields of the record a style sets, one bit each in declaration order, the state
// overrides last. Binding every field fails to compile once a field is added, so that the table
// below is looked at again.
struct SetFields {
  std::uint64_t bits = 0;
  int count = 0;  // of the record's fields
};
SetFields fields_set(const Style& style) {
  const auto& [width, height, min_width, min_height, max_width, max_height, aspect_ratio, padding,
               margin, gap, cross_gap, direction, wrap, grid_column_flow, grid_placement,
               align_items, justify_items, align_self, justify_self, justify, align_content, pin,
               clip, isolate, background, border, corner_radii, box_shadows, opacity, backdrop_blur,
               transform, cursor, font_family, font_size, font_weight, font_style, text_paint,
               line_height, max_lines, ellipsis, text_align, text_shadows, transition, enter, exit,
               hover, active, focus, disabled, selected] = style;
  const auto note = [](const auto&... field) {
    SetFields out;
    ((out.bits |= std::uint64_t{static_cast<bool>(field)} << out.count++), ...);
    return out;
  };
  return note(width, height, min_width, min_height, max_width, max_height, aspect_ratio, padding,
              margin, gap, cross_gap, direction, wrap, grid_column_flow, grid_placement,
              align_items, justify_items, align_self, justify_self, justify, align_content, pin,
              clip, isolate, background, border, corner_radii, box_shadows, opacity, backdrop_blur,
              transform, cursor, font_family, font_size, font_weight, font_style, text_paint,
              line_height, max_lines, ellipsis, text_align, text_shadows, transition, enter, exit,
              hover, active, focus, disabled, selected);
}
// A style with any of these has no key.
constexpr int kOverrideFields = 5;

// Two siblings whose own styles differ in one field alone, each field of the record in turn, set
// to values a key can hold: the second is never answered with the first's look, in either order.
// Each value shows in the look, so a field left out of the key shows as a shared look.
TEST(StyleKey, SiblingsApartInOneFieldKeepTheirOwnLooks) {
  using tovu_core::geom::Transform;
  using tovu_text::collection::GenericFamily;
  using Ms = std::chrono::milliseconds;
  struct Field {
    const char* name;
    std::vector<Style> values;  // each apart from the unset field and from the others
  };
  const auto moved = [](float x) {
    Presence p;
    p.offset_x = x;
    return p;
  };
  Presence faded, slow;
  faded.opacity = 0.5f;
  slow.duration = Ms(10);
  const Field fields[] = {
      {"width",
       {Style{}.with_width(layout::Size::fixed(10)),
        Style{}.with_width(layout::Size::preferred(10)),
        Style{}.with_width(layout::Size::fixed(11))}},
      {"height",
       {Style{}.with_height(layout::Size::fixed(10)),
        Style{}.with_height(layout::Size::fraction(2))}},
      {"min_width", {Style{}.with_min_width(1), Style{}.with_min_width(2)}},
      {"min_height", {Style{}.with_min_height(1), Style{}.with_min_height(2)}},
      {"max_width", {Style{}.with_max_width(1), Style{}.with_max_width(2)}},
      {"max_height", {Style{}.with_max_height(1), Style{}.with_max_height(2)}},
      {"aspect_ratio", {Style{}.with_aspect_ratio(1), Style{}.with_aspect_ratio(2)}},
      {"padding", {Style{}.with_padding({1, 2, 3, 4}), Style{}.with_padding({1, 2, 3, 5})}},
      {"margin", {Style{}.with_margin({1, 2, 3, 4}), Style{}.with_margin({5, 2, 3, 4})}},
      {"gap", {Style{}.with_gap(1), Style{}.with_gap(2)}},
      {"cross_gap", {Style{}.with_cross_gap(1), Style{}.with_cross_gap(2)}},
      {"direction",
       {Style{}.with_direction(Direction::Row), Style{}.with_direction(Direction::Grid)}},
      {"wrap", {Style{}.with_wrap(true)}},
      {"grid_column_flow", {Style{}.with_grid_column_flow(true)}},
      {"grid_placement",
       {Style{}.with_grid_placement({1, 2, 3, 4}), Style{}.with_grid_placement({1, 2, 3, 5}),
        Style{}.with_grid_placement({std::nullopt, 2, 3, 4})}},
      {"align_items",
       {Style{}.with_align_items(Align::End), Style{}.with_align_items(Align::Center)}},
      {"justify_items",
       {Style{}.with_justify_items(Align::End), Style{}.with_justify_items(Align::Center)}},
      {"align_self", {Style{}.with_align_self(Align::End), Style{}.with_align_self(Align::Center)}},
      {"justify_self",
       {Style{}.with_justify_self(Align::End), Style{}.with_justify_self(Align::Center)}},
      {"justify", {Style{}.with_justify(Justify::End), Style{}.with_justify(Justify::SpaceAround)}},
      {"align_content",
       {Style{}.with_align_content(Justify::End), Style{}.with_align_content(Justify::Center)}},
      {"pin",
       {Style{}.with_pin({Anchor::Bottom, 1, 2}), Style{}.with_pin({Anchor::Bottom, 1, 3}),
        Style{}.with_pin({Anchor::Top, 1, 2})}},
      {"clip", {Style{}.with_clip(true)}},
      {"isolate", {Style{}.with_isolate(true)}},
      {"background",
       {Style{}.bg(Color{1, 0, 0, 1}), Style{}.bg(Color{0, 1, 0, 1}),
        Style{}.with_background(Paint{Color{1, 0, 0, 1}, 1, tovu_gfx::BlendMode::Multiply})}},
      {"border",
       {Style{}.with_border({Paint::solid({0, 1, 0, 1}), {1, 1, 1, 1}}),
        Style{}.with_border({Paint::solid({0, 1, 0, 1}), {1, 1, 2, 1}}),
        Style{}.with_border({std::nullopt, {1, 1, 1, 1}})}},
      {"corner_radii",
       {Style{}.with_corner_radii({1, 2, 3, 4}), Style{}.with_corner_radii({1, 2, 3, 5})}},
      {"box_shadows", {Style{}.no_shadow()}},
      {"opacity", {Style{}.with_opacity(0.5f), Style{}.with_opacity(0.25f)}},
      {"backdrop_blur", {Style{}.with_backdrop_blur(1), Style{}.with_backdrop_blur(2)}},
      {"transform",
       {Style{}.with_transform(Transform::scale(2)), Style{}.with_transform(Transform::scale(3))}},
      {"cursor",
       {Style{}.with_cursor(CursorShape::Pointer), Style{}.with_cursor(CursorShape::Text)}},
      {"font_family",
       {Style{}.with_font_family(GenericFamily::Serif),
        Style{}.with_font_family(GenericFamily::Monospace)}},
      {"font_size", {Style{}.with_font_size(11), Style{}.with_font_size(12)}},
      {"font_weight", {Style{}.with_font_weight(700), Style{}.with_font_weight(300)}},
      {"font_style",
       {Style{}.with_font_style(tovu_ui::style::FontStyle::Italic),
        Style{}.with_font_style(tovu_ui::style::FontStyle::Oblique)}},
      {"text_paint", {Style{}.color({1, 0, 0, 1}), Style{}.color({0, 1, 0, 1})}},
      {"line_height", {Style{}.with_line_height(1.5f), Style{}.with_line_height(2)}},
      {"max_lines", {Style{}.with_max_lines(2), Style{}.with_max_lines(3)}},
      {"ellipsis", {Style{}.with_ellipsis(true)}},
      {"text_align",
       {Style{}.with_text_align(tovu_ui::style::TextAlign::Center),
        Style{}.with_text_align(tovu_ui::style::TextAlign::End)}},
      {"text_shadows", {Style{}.with_text_shadows({})}},
      {"transition",
       {Style{}.with_transition(Transition{Ms(100), {}, Easing::ease_in()}),
        Style{}.with_transition(Transition{Ms(200), {}, Easing::ease_in()}),
        Style{}.with_transition(Transition{Ms(100), Ms(5), Easing::ease_in()}),
        Style{}.with_transition(Transition{Ms(100), {}, Easing::ease_out()})}},
      {"enter",
       {Style{}.with_enter(moved(1)), Style{}.with_enter(moved(2)), Style{}.with_enter(faded)}},
      {"exit", {Style{}.with_exit(moved(1)), Style{}.with_exit(moved(2)), Style{}.with_exit(slow)}},
  };

  // The siblings' kind lays shadows the empty lists take away.
  Theme theme = Theme::dark();
  const WidgetKind tile = WidgetKind::custom("tile");
  theme.set_widget_style(tile,
                         Style{}.shadow(tovu_gfx::BoxShadow{}).with_text_shadows({TextShadow{}}));
  const ResolvedStyle parent = theme.base;
  const std::optional<Variant> none;
  auto look = [&](const Style& own) {
    return resolve_style(theme, parent, tile, none, {}, own, {});
  };

  std::uint64_t covered = 0;
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    const std::uint64_t row = fields_set(field.values.front()).bits;
    ASSERT_EQ(std::popcount(row), 1) << "a row sets one field";
    ASSERT_EQ(row & covered, 0u) << "and no other row sets it";
    covered |= row;
    std::vector<Style> styles{Style{}};
    for (const Style& value : field.values) {
      ASSERT_EQ(fields_set(value).bits, row);
      styles.push_back(value);
    }
    for (std::size_t first = 0; first < styles.size(); ++first) {
      for (std::size_t second = 0; second < styles.size(); ++second) {
        if (first == second) continue;
        SCOPED_TRACE(::testing::Message() << "value " << first << " then value " << second);
        const ResolvedStyle kept = look(styles[first]);
        const ResolvedStyle want = look(styles[second]);
        ASSERT_FALSE(kept == want) << "the values must show in the look";
        ResolveMemo memo;
        StyleKey first_key, second_key;
        const std::optional<LookKey> a = key_of(&parent, tile, none, {}, styles[first], first_key);
        const std::optional<LookKey> b =
            key_of(&parent, tile, none, {}, styles[second], second_key);
        ASSERT_TRUE(a && b) << "a key holds every value here";
        memo.keep(*a, kept);
        const ResolvedStyle* found = memo.find(*b);
        EXPECT_TRUE(found == nullptr || *found == want);
      }
    }
  }
  // Every field but the overrides has its row.
  EXPECT_EQ(covered, (std::uint64_t{1} << (fields_set(Style{}).count - kOverrideFields)) - 1);
}

// A pass of lookups against resolving every node through its layers: whatever the memo
// answers is the look resolution gives, with more keys alive than it holds, custom kinds,
// variants given as owned text, own styles, and passes cleared in between.
TEST(ResolveMemo, AnswersAsResolvingDoes) {
  Theme theme = Theme::dark();
  theme.set_widget_style(WidgetKind::Button, Style{}.bg(Color{1, 0, 0, 1}).on_hover([](Style s) {
    return s.bg(Color{0, 1, 0, 1});
  }));
  theme.set_variant_style(WidgetKind::Label, "muted", Style{}.color({0.5f, 0.5f, 0.5f, 1}));
  // Custom kinds share one code: only their names tell their looks apart.
  theme.set_widget_style(WidgetKind::custom("tag"), Style{}.with_gap(4));
  theme.set_widget_style(WidgetKind::custom("chip"), Style{}.with_gap(6));
  const WidgetKind kinds[] = {WidgetKind::Plain,         WidgetKind::Button,
                              WidgetKind::Label,         WidgetKind::TableCell,
                              WidgetKind::custom("tag"), WidgetKind::custom("chip")};
  const std::optional<Variant> variants[] = {std::nullopt, Variant("muted"),
                                             Variant::owned("muted"), Variant("odd")};
  std::mt19937 rng(11);
  std::vector<Style> owns(40);
  for (std::size_t i = 1; i < owns.size(); ++i) owns[i] = random_style(rng);
  owns[1] = Style{}.on_hover([](Style s) { return s.with_gap(2); });  // no key: never kept

  std::deque<ResolvedStyle> looks;  // kept looks stay where they are
  for (int i = 0; i < 6; ++i) {
    looks.push_back(theme.base);
    looks.back().font_size = static_cast<float>(10 + i);
  }
  // Each pass asks for keys from a working set of its own, bigger than a set of the memo holds;
  // some parents are looks kept earlier in the pass.
  struct Ask {
    const ResolvedStyle* parent;
    std::size_t kind, variant, own;
    StateFlags flags;
  };
  ResolveMemo memo;
  int hits = 0;
  std::vector<Ask> asks;
  for (int step = 0; step < 20000; ++step) {
    if (step % 2500 == 0) {
      memo.clear();
      asks.clear();
      for (int i = 0; i < 150; ++i) {
        asks.push_back({&looks[rng() % (i % 3 == 0 ? looks.size() : 6)], rng() % std::size(kinds),
                        rng() % std::size(variants), rng() % owns.size(), random_flags(rng)});
      }
    }
    const Ask& ask = asks[rng() % asks.size()];
    const ResolvedStyle* parent = ask.parent;
    const WidgetKind& kind = kinds[ask.kind];
    const std::optional<Variant>& variant = variants[ask.variant];
    const StateFlags flags = ask.flags;
    const Style& own = owns[ask.own];
    const ResolvedStyle want = resolve_style(theme, *parent, kind, variant, {}, own, flags);
    StyleKey own_key;
    const std::optional<LookKey> key = key_of(parent, kind, variant, flags, own, own_key);
    if (!key) continue;  // no key: never kept
    if (const ResolvedStyle* found = memo.find(*key)) {
      ASSERT_TRUE(*found == want) << step;
      hits += 1;
      continue;
    }
    looks.push_back(want);
    memo.keep(*key, looks.back());
  }
  EXPECT_GT(hits, 10000);

  // A cleared memo answers nothing it kept before.
  const WidgetKind label = WidgetKind::Label;
  const std::optional<Variant> none;
  StyleKey kept_key, asked_key;
  const LookKey key = *key_of(&looks[0], label, none, {}, owns[2], kept_key);
  memo.keep(key, looks[1]);
  EXPECT_EQ(memo.find(*key_of(&looks[0], label, none, {}, Style(owns[2]), asked_key)), &looks[1]);
  memo.clear();
  EXPECT_EQ(memo.find(key), nullptr);
}

// Siblings ask for one look after another, so the look asked last is checked first: a run of
// asks each the same as the one before or different in one part only (the parent, the kind,
// the variant, the state, the own style) is answered as resolving does.
TEST(ResolveMemo, TellsARepeatFromAnAskDifferentInOnePart) {
  Theme theme = Theme::dark();
  theme.set_widget_style(WidgetKind::TableCell, Style{}.color({0, 0, 1, 1}).on_hover([](Style s) {
    return s.with_gap(3);
  }));
  theme.set_variant_style(WidgetKind::TableCell, "odd", Style{}.bg(Color{0, 1, 0, 1}));
  theme.set_widget_style(WidgetKind::custom("tag"), Style{}.with_gap(4));
  theme.set_widget_style(WidgetKind::custom("chip"), Style{}.with_gap(6));
  const WidgetKind kinds[] = {WidgetKind::TableCell, WidgetKind::TableRow,
                              WidgetKind::custom("tag"), WidgetKind::custom("chip")};
  const std::optional<Variant> variants[] = {std::nullopt, Variant("odd"), Variant("even"),
                                             Variant::owned("odd")};
  std::mt19937 rng(23);
  std::vector<Style> owns(12);
  for (std::size_t i = 1; i < owns.size(); ++i) owns[i] = random_style(rng);
  std::deque<ResolvedStyle> looks;
  for (int i = 0; i < 3; ++i) {
    looks.push_back(theme.base);
    looks.back().text_align = static_cast<tovu_ui::style::TextAlign>(i);
  }

  ResolveMemo memo;
  std::size_t parent = 0, kind = 0, variant = 0, own = 0;
  StateFlags flags;
  int repeats = 0, hits = 0;
  for (int step = 0; step < 20000; ++step) {
    if (step % 1000 == 0) memo.clear();
    switch (rng() % 7) {
      case 0:
        parent = rng() % looks.size();
        break;
      case 1:
        kind = rng() % std::size(kinds);
        break;
      case 2:
        variant = rng() % std::size(variants);
        break;
      case 3:
        flags = random_flags(rng);
        break;
      case 4:
        own = rng() % owns.size();
        break;
      default:
        repeats += 1;
        break;
    }
    const ResolvedStyle want =
        resolve_style(theme, looks[parent], kinds[kind], variants[variant], {}, owns[own], flags);
    StyleKey own_key;
    const std::optional<LookKey> key =
        key_of(&looks[parent], kinds[kind], variants[variant], flags, owns[own], own_key);
    ASSERT_TRUE(key);
    if (const ResolvedStyle* found = memo.find(*key)) {
      ASSERT_TRUE(*found == want) << step;
      hits += 1;
      continue;
    }
    looks.push_back(want);
    memo.keep(*key, looks.back());
  }
  EXPECT_GT(repeats, 4000);
  EXPECT_GT(hits, 8000);
}

// Looks kept from pass to pass were resolved over the theme's base, the root's look and their
// kind's style: a change to any one of them alone, which changes what resolving gives, is never
// answered with the look kept before it.
TEST(ResolveMemo, StableLooksFollowTheBaseTheRootAndTheKind) {
  struct Case {
    const char* name;
    void (*change)(Theme&, ResolvedStyle& root);
    WidgetKind asked;  // the kind asked for in the second pass
  };
  const Case cases[] = {
      {"base", [](Theme& t, ResolvedStyle&) { t.base.opacity = 0.5f; }, WidgetKind::custom("tag")},
      {"root", [](Theme&, ResolvedStyle& r) { r.font_size += 3; }, WidgetKind::custom("tag")},
      {"kind's style",
       [](Theme& t, ResolvedStyle&) {
         t.set_widget_style(WidgetKind::custom("tag"), Style{}.with_gap(5));
       },
       WidgetKind::custom("tag")},
      {"kind", [](Theme&, ResolvedStyle&) {}, WidgetKind::custom("chip")},
  };
  for (const Case& c : cases) {
    Theme theme = Theme::dark();
    theme.set_widget_style(WidgetKind::custom("tag"), Style{}.with_gap(4));
    theme.set_widget_style(WidgetKind::custom("chip"), Style{}.with_gap(6));
    ResolvedStyle root = theme.base;
    root.font_size = 15;
    ResolveMemo memo;
    std::deque<ResolvedStyle> passing;  // looks kept for their pass only
    // One pass: the root's look and one child under it, as the node builder asks.
    auto child = [&](std::uint64_t pass, const WidgetKind& kind) {
      ThemeIndex index;
      index.index(theme);
      const ResolvedStyle& root_look = memo.begin_pass(theme, root, pass);
      EXPECT_TRUE(root_look == root) << c.name;
      const std::optional<Variant> none;
      const StyleKey empty{};
      const LookKey key(&root_look, {}, kind, none, empty);
      const ResolvedStyle* found = memo.find(key);
      if (found && !memo.found_holds(theme, index)) found = nullptr;
      if (found) return *found;
      ResolvedStyle* slot = memo.stable_slot(&root_look, kind, std::nullopt, theme, index);
      ResolvedStyle& look = slot ? (*slot = theme.base) : passing.emplace_back(theme.base);
      resolve_style_over_base(look, theme, index, root_look, kind, std::nullopt, {}, Style{}, {});
      memo.keep(key, look, slot != nullptr);
      return look;
    };
    const ResolvedStyle before = child(1, WidgetKind::custom("tag"));
    EXPECT_TRUE(child(2, WidgetKind::custom("tag")) == before) << c.name;  // kept, unchanged
    c.change(theme, root);
    const ResolvedStyle want =
        resolve_style(theme, root, c.asked, std::nullopt, {}, Style{}, StateFlags{});
    ASSERT_FALSE(want == before) << c.name << ": the change must show in the look";
    EXPECT_TRUE(child(3, c.asked) == want) << c.name;
  }
}

}  // namespace
}  // namespace tovu_ui::style
