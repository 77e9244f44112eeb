#include "tovu_text/layout/layout_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tovu_text/collection/bundled.h"
#include "tovu_text/layout/layout_builder.h"

namespace tovu_text::layout {
namespace {

LayoutOptions options(std::optional<float> width = std::nullopt,
                      TextAlign align = TextAlign::Start) {
  return LayoutOptions{
      width, align, WrapMode::Word, std::nullopt, TextOverflow::Clip, TextDirection::Auto};
}

// A layout of one empty line: 64 estimated bytes.
TextLayout one_line_layout() {
  return TextLayout::create({Line{}}, {}, TextBoundaries{}, 0, false, false);
}

// Lays out through the real builder and counts the builds.
struct Real {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache plans;
  LayoutCache cache{fonts.generation()};
  int builds = 0;

  TextLayout get(std::string_view text, const LayoutOptions& o, const TextStyle& style = {},
                 std::span<const TextSpan> spans = {}) {
    return cache.get_or_build({text, style, spans, o}, fonts.generation(), [&] {
      ++builds;
      return build_layout(text, style, spans, o, fonts, plans);
    });
  }
};

TEST(LayoutCache, RepeatedRequestsShareOneLayout) {
  Real fx;
  const TextLayout a = fx.get("Geometry Dash", options());
  const TextLayout b = fx.get("Geometry Dash", options());
  EXPECT_EQ(&a.data(), &b.data());
  EXPECT_EQ(fx.builds, 1);
  EXPECT_EQ(fx.cache.bytes(), estimated_size(a));
  // A different span style is a different request.
  TextStyle bold;
  bold.weight = 700;
  const TextSpan spans[] = {{bold, {0, 8}}};
  TextStyle red;
  red.paint = tovu_gfx::Paint::solid(tovu_gfx::Color::from_rgba8(255, 0, 0));
  const TextSpan red_spans[] = {{red, {0, 8}}};
  fx.get("Geometry Dash", options(), TextStyle{}, spans);
  fx.get("Geometry Dash", options(), TextStyle{}, red_spans);
  EXPECT_EQ(fx.builds, 3);
  EXPECT_EQ(fx.cache.size(), 3u);
}

TEST(LayoutCache, KeepsALayoutSixtyEndedFramesAndDropsItAtTheSixtyFirst) {
  Real fx;
  fx.get("old", options());
  for (int i = 0; i < 60; ++i) {
    fx.cache.end_frame();
    if (i == 29) fx.get("kept busy", options());
  }
  EXPECT_EQ(fx.cache.size(), 2u);
  fx.get("old", options());  // a hit refreshes it
  EXPECT_EQ(fx.builds, 2);
  for (int i = 0; i < 61; ++i) fx.cache.end_frame();
  EXPECT_EQ(fx.cache.size(), 0u);
  EXPECT_EQ(fx.cache.bytes(), 0u);
}

TEST(LayoutCache, OverBudgetDropsEntriesUpToTheQuarterTick) {
  // Eight entries of 64 bytes fill the budget; the ninth (tick 9) crosses it, and the tick at
  // index 9 / 4 = 2 is 3: ticks 1, 2 and 3 go.
  LayoutCache cache(0, 8 * 64);
  const TextStyle style;
  const LayoutOptions o = options();
  std::vector<std::string> texts;
  for (int i = 1; i <= 9; ++i) texts.push_back("text " + std::to_string(i));
  for (const std::string& t : texts) {
    cache.get_or_build({t, style, {}, o}, 0, one_line_layout);
  }
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_EQ(cache.bytes(), 6u * 64);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const LayoutRequest r{texts[i], style, {}, o};
    EXPECT_EQ(cache.entry(r) != nullptr, i >= 3) << texts[i];
  }
}

// The layout just asked for stays however far the cache is over budget, also when the entry it
// was reused from, marked used in the same tick, goes.
TEST(LayoutCache, TheLayoutJustAskedForStaysOverBudget) {
  Real fx;
  fx.cache = LayoutCache(fx.fonts.generation(), 1);
  const std::string text = "Play";
  fx.get(text, options());
  EXPECT_EQ(fx.cache.size(), 1u);
  fx.get(text, options(400));
  EXPECT_EQ(fx.builds, 1) << "the wider request reuses the line";
  EXPECT_EQ(fx.cache.size(), 1u);
  EXPECT_NE(fx.cache.entry({text, TextStyle{}, {}, options(400)}), nullptr);
}

TEST(LayoutCache, WidthConstrainedRequestsReuseAFittingSingleLine) {
  Real fx;
  const std::string text = "Geometry Dash launcher";
  const float w = fx.get(text, options()).lines()[0].width;
  ASSERT_GT(w, 100);
  ASSERT_LT(w, 200);
  struct Case {
    float width;
    TextAlign align;
    bool reused;
  };
  const Case cases[] = {
      {200, TextAlign::Start, true},  {200, TextAlign::Left, true},    {w, TextAlign::Start, true},
      {100, TextAlign::Start, false}, {200, TextAlign::Center, false}, {200, TextAlign::End, false},
      {200, TextAlign::Right, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " align " + std::to_string(int(c.align)));
    // The unconstrained layout of the same request, alignment and all.
    const TextLayout plain = fx.get(text, options(std::nullopt, c.align));
    ASSERT_EQ(plain.lines().size(), 1u);
    const int before = fx.builds;
    const TextLayout l = fx.get(text, options(c.width, c.align));
    EXPECT_EQ(&l.data() == &plain.data(), c.reused);
    EXPECT_EQ(fx.builds - before, c.reused ? 0 : 1);
    // The constrained request now hits its own entry.
    EXPECT_EQ(&fx.get(text, options(c.width, c.align)).data(), &l.data());
    EXPECT_EQ(fx.builds - before, c.reused ? 0 : 1);
  }
}

TEST(LayoutCache, UnusableWidthsHitTheRequestWithoutWidth) {
  Real fx;
  const TextLayout plain = fx.get("label", options());
  for (const float w :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f}) {
    EXPECT_EQ(&fx.get("label", options(w)).data(), &plain.data()) << w;
  }
  EXPECT_EQ(fx.builds, 1);
  EXPECT_EQ(fx.cache.size(), 1u);
}

// A request that never equals itself could never be found: it is laid out each time and not kept.
TEST(LayoutCache, RequestsUnequalToThemselvesAreNotKept) {
  Real fx;
  TextStyle nan_size;
  nan_size.size = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 3; ++i) fx.get("label", options(), nan_size);
  EXPECT_EQ(fx.builds, 3);
  EXPECT_EQ(fx.cache.size(), 0u);
  EXPECT_EQ(fx.cache.bytes(), 0u);
}

TEST(LayoutCache, ANewFontGenerationEmptiesTheCache) {
  Real fx;
  const TextLayout before = fx.get("label", options());
  fx.get("other", options());
  fx.fonts.add_font(collection::bundled_fonts().front());
  const TextLayout after = fx.get("label", options());
  EXPECT_NE(&after.data(), &before.data());
  EXPECT_EQ(fx.builds, 3);
  EXPECT_EQ(fx.cache.size(), 1u);
  EXPECT_EQ(fx.cache.bytes(), estimated_size(after));
}

TEST(LayoutCache, AHashCollisionRebuildsInsteadOfAnsweringWrong) {
  Real fx;
  const TextStyle style;
  const LayoutOptions o = options();
  const TextLayout a = fx.get("first", o);
  const LayoutRequest first{"first", style, {}, o};
  const LayoutRequest second{"second", style, {}, o};
  // Filed under the first's hash, the second request finds nothing.
  EXPECT_FALSE(fx.cache.hit(first.hash_value(), second).has_value());
  EXPECT_TRUE(fx.cache.hit(first.hash_value(), first).has_value());
}

// Everything a layout holds but its id.
bool same_layout(const TextLayout& a, const TextLayout& b) {
  auto same_line = [](const Line& p, const Line& q) {
    return p.range == q.range && p.run_range == q.run_range && p.x == q.x && p.top == q.top &&
           p.baseline == q.baseline && p.height == q.height && p.width == q.width &&
           p.ascent == q.ascent && p.descent == q.descent && p.ends_paragraph == q.ends_paragraph;
  };
  auto same_run = [](const PositionedRun& p, const PositionedRun& q) {
    return p.glyphs == q.glyphs && p.size == q.size && p.paint == q.paint &&
           p.font.id() == q.font.id() && p.range == q.range && p.x == q.x &&
           p.baseline == q.baseline && p.width == q.width && p.underline == q.underline &&
           p.strikethrough == q.strikethrough && p.level == q.level;
  };
  return a.width() == b.width() && a.height() == b.height() && a.text_len() == b.text_len() &&
         a.rtl() == b.rtl() && a.truncated() == b.truncated() &&
         std::ranges::equal(a.lines(), b.lines(), same_line) &&
         std::ranges::equal(a.runs(), b.runs(), same_run) &&
         a.boundaries().graphemes == b.boundaries().graphemes &&
         a.boundaries().words == b.boundaries().words;
}

// A random request: every field the base value, or any of a few that change the layout, for the
// field counted `changed` and with the chance `change` for each. Requests repeat, and differ
// from each other in one field or several.
struct RandomRequest {
  std::mt19937& rng;
  double change = 0;
  int changed = -1;
  int fields = 0;  // counted as picked

  template <typename T>
  const T& pick(std::initializer_list<T> values) {
    const bool base = fields++ != changed && !std::bernoulli_distribution(change)(rng);
    if (base) return values.begin()[0];
    return values.begin()[std::uniform_int_distribution<std::size_t>(1, values.size() - 1)(rng)];
  }

  TextStyle style() {
    using collection::FontFamily;
    using collection::GenericFamily;
    using tovu_gfx::BlendMode;
    using tovu_gfx::Color;
    TextStyle s;
    s.family = pick<FontFamily>({GenericFamily::SansSerif, GenericFamily::Monospace,
                                 FontFamily::named("Inter"), GenericFamily::Serif});
    s.size = pick({14.0f, 11.0f, 19.5f});
    s.weight = pick<std::uint16_t>({400, 700, 300});
    s.style = pick({collection::FontStyle::Normal, collection::FontStyle::Italic});
    s.paint.source = pick<tovu_gfx::PaintSource>({Color{0, 0, 0, 1}, Color{1, 0, 0, 1},
                                                  Color{0, 0, 0, 0.5f}, Color{0, 0.5f, 0, 1}});
    s.paint.opacity = pick({1.0f, 0.5f});
    s.paint.blend = pick({BlendMode::SrcOver, BlendMode::Multiply});
    s.letter_spacing = pick({0.0f, 1.5f});
    s.line_height = pick<LineHeight>({{}, {LineHeight::Kind::Pixels, 0}, {LineHeight::Kind::Relative, 1.5f},
                                      {LineHeight::Kind::Relative, 2}, {LineHeight::Kind::Pixels, 2},
                                      {LineHeight::Kind::Pixels, 30}});
    s.underline = pick({false, true});
    s.strikethrough = pick({false, true});
    s.features = pick<std::vector<FontFeature>>(
        {{}, {{{'k', 'e', 'r', 'n'}, 0}}, {{{'k', 'e', 'r', 'n'}, 0}, {{'l', 'i', 'g', 'a'}, 0}}});
    return s;
  }

  std::string text() {
    // The base text takes three lines at the base width.
    return pick<std::string>({"AV To Wave office launcher settings for every Geode mod", "Play",
                              "AV To Wave office launcher settings for every Geode mod!",
                              "\u05e9\u05dc\u05d5\u05dd AV To \u05e2\u05d5\u05dc\u05dd", ""});
  }

  // Larger than the text around it, so that where a span lies shows.
  TextStyle span_style() {
    TextStyle s = style();
    s.size += 6;
    return s;
  }

  std::vector<TextSpan> spans() {
    switch (pick({1, 0, 2})) {
      case 1: return {{span_style(), pick<TextRange>({{0, 4}, {1, 4}, {0, 9}})}};
      case 2: return {{span_style(), {0, 3}}, {span_style(), pick<TextRange>({{3, 12}, {4, 12}})}};
      default: return {};
    }
  }

  LayoutOptions options() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The base options wrap the base text and cut it at two lines, so that each option shows.
    return {pick<std::optional<float>>({170.0f, std::nullopt, 90.0f, 400.0f, nan, -1.0f, inf}),
            pick({TextAlign::Start, TextAlign::End, TextAlign::Left, TextAlign::Center,
                  TextAlign::Right}),
            pick({WrapMode::Word, WrapMode::NoWrap, WrapMode::Grapheme, WrapMode::WordThenGrapheme}),
            pick<std::optional<std::size_t>>({2, std::nullopt, 1, 0}),
            pick({TextOverflow::Clip, TextOverflow::Ellipsis}),
            pick({TextDirection::Auto, TextDirection::Rtl, TextDirection::Ltr})};
  }
};

// The cache answers every request as laying it out anew does, over random requests that vary
// every field of the key, filed by hash and all under one hash (equality alone then tells
// entries apart), with frames ending now and then and a budget that evicts.
TEST(LayoutCache, AnswersAsLayingOutAnew) {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  // An italic face, so that the style shows: the carried ones are all upright.
  fonts.add_font_as(collection::bundled_fonts()[2], "Inter", 400, collection::FontStyle::Italic);
  shape::ShapePlanCache plans;
  for (const LayoutCache::Filing filing : {LayoutCache::Filing::ByHash, LayoutCache::Filing::Collide}) {
    for (const std::size_t budget : {LayoutCache::kBudget, std::size_t{64} << 10}) {
      SCOPED_TRACE(testing::Message() << "filing " << int(filing) << " budget " << budget);
      std::mt19937 rng(41);
      RandomRequest random{rng};
      LayoutCache cache(fonts.generation(), budget, filing);
      // Every request asked so far, to check that each kept entry can still be found.
      struct Asked {
        std::string text;
        TextStyle style;
        std::vector<TextSpan> spans;
        LayoutOptions options;
      };
      std::vector<Asked> asked;
      int hits = 0;
      for (int i = 0; i < 600; ++i) {
        // The base request, one field changed, or a few, or many.
        random.fields = 0;
        random.changed = rng() % 3 == 0 ? -1 : static_cast<int>(rng() % 48);
        random.change = std::array{0.0, 0.0, 0.0, 0.0, 0.03, 0.3}[rng() % 6];
        const std::string text = random.text();
        const TextStyle style = random.style();
        const std::vector<TextSpan> spans = random.spans();
        const LayoutOptions o = random.options();
        bool built = false;
        const TextLayout got = cache.get_or_build({text, style, spans, o}, fonts.generation(), [&] {
          built = true;
          return build_layout(text, style, spans, o, fonts, plans);
        });
        hits += !built;
        const TextLayout fresh = build_layout(text, style, spans, o, fonts, plans);
        ASSERT_TRUE(same_layout(got, fresh)) << "request " << i << " \"" << text << "\"";
        if (rng() % 8 == 0) cache.end_frame();
        // Entries leave by expiry and eviction while others stay: none kept may become
        // unreachable, or it would be laid out again and count twice in the budget.
        asked.push_back({text, style, spans, o});
        if (i % 5 != 4) continue;
        std::vector<const CacheEntry*> found;
        for (const Asked& a : asked) {
          if (const CacheEntry* e = cache.entry({a.text, a.style, a.spans, a.options})) {
            found.push_back(e);
          }
        }
        std::ranges::sort(found);
        ASSERT_EQ(std::ranges::unique(found).begin() - found.begin(),
                  static_cast<std::ptrdiff_t>(cache.size()))
            << "request " << i;
      }
      // Requests did repeat: the cache was asked, not only filled.
      EXPECT_GT(hits, budget == LayoutCache::kBudget ? 250 : 100);
    }
  }
}

// A request made where one was made in the last frame first tries the entry that answered
// there. Over frames that ask their requests again, change some in a field or several, drop,
// add and repeat others, with a budget that evicts and new font generations, it answers as the
// table alone: the same builds, layouts, ticks and entries.
TEST(LayoutCache, RecallInFrameOrderAnswersAsTheTable) {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache plans;
  struct Asked {
    std::string text;
    TextStyle style;
    std::vector<TextSpan> spans;
    LayoutOptions options;
  };
  for (const LayoutCache::Filing filing : {LayoutCache::Filing::ByHash, LayoutCache::Filing::Collide}) {
    for (const std::size_t budget : {LayoutCache::kBudget, std::size_t{24} << 10}) {
      SCOPED_TRACE(testing::Message() << "filing " << int(filing) << " budget " << budget);
      std::mt19937 rng(83);
      RandomRequest random{rng};
      auto fresh = [&] {
        random.fields = 0;
        random.changed = rng() % 4 == 0 ? -1 : static_cast<int>(rng() % 48);
        random.change = std::array{0.0, 0.0, 0.03, 0.3}[rng() % 4];
        Asked a{random.text(), random.style(), {}, {}};
        a.spans = random.spans();
        a.options = random.options();
        return a;
      };
      std::uint64_t generation = 1;
      LayoutCache ordered(generation, budget, filing, LayoutCache::Recall::InFrameOrder);
      LayoutCache table(generation, budget, filing, LayoutCache::Recall::TableOnly);
      std::vector<Asked> frame;
      int hits = 0;
      for (int f = 0; f < 40; ++f) {
        std::vector<Asked> next;
        for (const Asked& a : frame) {
          switch (rng() % 12) {
            case 0: break;
            case 1: next.push_back(fresh()); break;
            case 2: next.push_back(a); next.push_back(fresh()); break;
            case 3: next.push_back(a); next.push_back(a); break;
            default: next.push_back(a);
          }
        }
        while (next.size() < 8) next.insert(next.begin() + rng() % (next.size() + 1), fresh());
        frame = std::move(next);
        if (f % 15 == 14) ++generation;
        for (std::size_t i = 0; i < frame.size(); ++i) {
          const Asked& a = frame[i];
          const LayoutRequest request{a.text, a.style, a.spans, a.options};
          bool built = false, built_plain = false;
          const TextLayout got = ordered.get_or_build(request, generation, [&] {
            built = true;
            return build_layout(a.text, a.style, a.spans, a.options, fonts, plans);
          });
          const TextLayout want = table.get_or_build(request, generation, [&] {
            built_plain = true;
            return build_layout(a.text, a.style, a.spans, a.options, fonts, plans);
          });
          SCOPED_TRACE(testing::Message() << "frame " << f << " request " << i);
          ASSERT_EQ(built, built_plain);
          ASSERT_TRUE(same_layout(got, want));
          ASSERT_EQ(ordered.tick(), table.tick());
          ASSERT_EQ(ordered.size(), table.size());
          ASSERT_EQ(ordered.bytes(), table.bytes());
          hits += !built;
        }
        for (const Asked& a : frame) {
          const CacheEntry* p = ordered.entry({a.text, a.style, a.spans, a.options});
          const CacheEntry* q = table.entry({a.text, a.style, a.spans, a.options});
          ASSERT_EQ(p == nullptr, q == nullptr);
          if (p) {
            ASSERT_EQ(p->last_used_tick, q->last_used_tick);
          }
        }
        ordered.end_frame();
        table.end_frame();
      }
      EXPECT_GT(hits, 150);
    }
  }
}

// Every field the key compares is compared and reaches the hash: a request changed in any one
// of them hashes apart from the base and, filed under the base's hash, finds nothing. Requests
// equal by the key hash alike, the widths that mean none included.
TEST(LayoutCache, EveryKeyFieldSeparatesRequests) {
  Real fx;
  using tovu_gfx::BlendMode;
  using tovu_gfx::Color;
  const TextStyle style;
  const TextStyle span_style;
  const TextSpan base_spans[] = {{span_style, {0, 3}}};
  const LayoutOptions o = options(120);
  fx.get("label", o, style, base_spans);
  const LayoutRequest base{"label", style, base_spans, o};
  const std::uint64_t base_hash = base.hash_value();

  auto styled = [&](auto change) {
    TextStyle s;
    change(s);
    return s;
  };
  const TextStyle styles[] = {
      styled([](TextStyle& s) { s.family = collection::FontFamily::named("Inter"); }),
      styled([](TextStyle& s) {
        s.family = collection::FontFamily(collection::GenericFamily::Monospace);
      }),
      styled([](TextStyle& s) { s.size = 15; }),
      styled([](TextStyle& s) { s.weight = 700; }),
      styled([](TextStyle& s) { s.style = collection::FontStyle::Italic; }),
      styled([](TextStyle& s) {
        s.paint = tovu_gfx::Paint::solid(Color{1, 0, 0, 1});
      }),
      styled([](TextStyle& s) {
        s.paint = tovu_gfx::Paint::solid(Color{0, 0, 0, 0.5f});
      }),
      styled([](TextStyle& s) { s.paint.opacity = 0.5f; }),
      styled([](TextStyle& s) { s.paint.blend = BlendMode::Multiply; }),
      styled([](TextStyle& s) { s.letter_spacing = 1; }),
      styled([](TextStyle& s) {
        s.line_height = {LineHeight::Kind::Relative, 1.5f};
      }),
      styled([](TextStyle& s) {
        s.line_height = {LineHeight::Kind::Pixels, 1.5f};
      }),
      styled([](TextStyle& s) { s.underline = true; }),
      styled([](TextStyle& s) { s.strikethrough = true; }),
      styled([](TextStyle& s) {
        s.features = {{{'l', 'i', 'g', 'a'}, 0}};
      }),
      styled([](TextStyle& s) {
        s.features = {{{'c', 'a', 'l', 't'}, 1}};
      }),
  };
  std::vector<LayoutRequest> variants;
  variants.push_back({"label!", style, base_spans, o});
  for (const TextStyle& s : styles) variants.push_back({"label", s, base_spans, o});
  for (const TextStyle& s : styles) {
    const TextSpan spans[] = {{s, {0, 3}}};
    const LayoutRequest r{"label", style, spans, o};
    // The spans die with this loop; compare here.
    EXPECT_NE(r.hash_value(), base_hash);
    EXPECT_FALSE(fx.cache.hit(base_hash, r).has_value());
  }
  const TextSpan moved[] = {{span_style, {1, 3}}};
  const TextSpan longer[] = {{span_style, {0, 4}}};
  const TextSpan two[] = {{span_style, {0, 3}}, {span_style, {3, 5}}};
  variants.push_back({"label", style, moved, o});
  variants.push_back({"label", style, longer, o});
  variants.push_back({"label", style, two, o});
  variants.push_back({"label", style, {}, o});
  std::vector<LayoutOptions> changed(8, o);
  changed[0].width = 121;
  changed[1].width.reset();
  changed[2].align = TextAlign::Center;
  changed[3].wrap = WrapMode::NoWrap;
  changed[4].max_lines = 0;
  changed[5].max_lines = 2;
  changed[6].overflow = TextOverflow::Ellipsis;
  changed[7].direction = TextDirection::Rtl;
  for (const LayoutOptions& c : changed) variants.push_back({"label", style, base_spans, c});
  for (std::size_t i = 0; i < variants.size(); ++i) {
    EXPECT_NE(variants[i].hash_value(), base_hash) << i;
    EXPECT_FALSE(fx.cache.hit(base_hash, variants[i]).has_value()) << i;
  }

  const LayoutOptions none = options();
  const LayoutRequest plain{"label", style, base_spans, none};
  for (const float w : {std::numeric_limits<float>::infinity(), -1.0f}) {
    const LayoutOptions unusable = options(w);
    EXPECT_EQ((LayoutRequest{"label", style, base_spans, unusable}).hash_value(),
              plain.hash_value());
  }
  EXPECT_TRUE(fx.cache.hit(base_hash, base).has_value());
}

}  // namespace
}  // namespace tovu_text::layout
