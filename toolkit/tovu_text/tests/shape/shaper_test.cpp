// The shaping driver's own steps on small fonts: character mapping, hidden characters, tabs,
// mirroring, clusters, fractions, run order, and its limits.
#include "tovu_text/shape/shaper.h"

#include <gtest/gtest.h>

#include <utility>

#include "test_support/alloc_counter.h"
#include "tovu_text/shape/fraction_masks.h"
#include "tovu_text/shape/script_shaper.h"
#include "tovu_text/tests/opentype/layout/synthetic.h"

namespace tovu_text::shape {
namespace {

using namespace opentype::testing;

// Glyph 1 'A', 2 'B', 3 '(', 4 ')', 5 'e', 6 U+0301, 7 the soft hyphen; the space glyph is 100
// (advance 600) unless left out.
Font small_font(bool with_space = true, std::uint16_t upem = 1000, bool with_shy = true,
                bool with_close = true) {
  std::map<char32_t, std::uint16_t> cmap = {{U'A', 1},  {U'B', 2},      {U'(', 3}, {U'e', 5},
                                            {0x301, 6}, {U'\u2044', 8}, {U'1', 9}, {U'2', 10},
                                            {U'a', 11}, {U'b', 12}};
  if (with_close) cmap[U')'] = 4;
  if (with_shy) cmap[0xAD] = 7;
  if (with_space) cmap[U' '] = 100;
  FontSpec spec;
  spec.glyphs.assign(120, {});
  spec.cmap = cmap_table({{3, 1, cmap_format4(cmap)}});
  spec.units_per_em = upem;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(spec.build());
  return *Font::parse(FontData::from_shared(bytes), 0);
}

std::vector<ShapedGlyph> shape(const Font& font, std::string_view text, bool rtl = false,
                               std::size_t start = 0, std::size_t end = std::string::npos) {
  ShapePlanCache cache;
  ShapeRequest r{start, std::min(end, text.size()), text,         {},
                 font,  unicode::Script::Latin,     std::nullopt, rtl};
  return shape_with_cache(r, cache).glyphs;
}

struct Expected {
  GlyphId glyph;
  std::size_t cluster;
  std::int32_t advance;
};

void expect_run(const std::vector<ShapedGlyph>& run, const std::vector<Expected>& expected) {
  ASSERT_EQ(run.size(), expected.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(run[i].glyph, expected[i].glyph) << i;
    EXPECT_EQ(run[i].cluster, expected[i].cluster) << i;
    EXPECT_EQ(run[i].x_advance, expected[i].advance) << i;
  }
}

TEST(ShaperTest, CharacterMapping) {
  const Font font = small_font();
  const Font bare = small_font(true, 1000, false, false);
  struct Case {
    const Font* font;
    std::string text;
    bool rtl;
    std::vector<Expected> expected;
  };
  const Case cases[] = {
      // A soft hyphen is the space glyph with no advance, with or without its own glyph.
      {&font, "A\u00ADB", false, {{1, 0, 501}, {100, 1, 0}, {2, 3, 502}}},
      {&bare, "A\u00ADB", false, {{1, 0, 501}, {100, 1, 0}, {2, 3, 502}}},
      // A base and a variation selector are one glyph; a selector alone is hidden.
      {&font, "A\uFE0F", false, {{1, 0, 501}}},
      {&font, "\uFE0F", false, {{100, 0, 0}}},
      // Mirrored in a right-to-left run when the font has the counterpart; first glyph last.
      {&font, "(A", true, {{1, 1, 501}, {4, 0, 504}}},
      {&bare, "(", true, {{3, 0, 503}}},
      // A mark joins its base's cluster.
      {&font, "e\u0301", false, {{5, 0, 505}, {6, 0, 0}}},
      // A control character without a glyph is an invisible space; an unmapped letter is 0.
      {&font, "\u0007z", false, {{100, 0, 0}, {0, 1, 500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expect_run(shape(*c.font, c.text, c.rtl), c.expected);
  }
}

TEST(ShaperTest, TabsAreFourSpaces) {
  struct Case {
    bool space;
    std::uint16_t upem;
    std::int32_t tab;
  };
  for (Case c : {Case{true, 1000, 2400}, Case{false, 1000, 1000}, Case{false, 2050, 2048}}) {
    auto run = shape(small_font(c.space, c.upem), "A\tB");
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[1].x_advance, c.tab);
  }
}

TEST(ShaperTest, FractionMasks) {
  auto f = SyntheticFont::make(
      {{"GSUB", layout_table({{"DFLT"}}, {{"frac", {}}, {"numr", {}}, {"dnom", {}}}, {})}});
  ShapePlanKey key{{}, f.font.id(), 0, std::nullopt, unicode::Script::Latin};
  auto plan = ShapePlan::build(f.font, key, shaper_for_script(unicode::Script::Latin));
  const std::uint32_t frac = plan->feature_mask(Tag("frac"));
  const std::uint32_t numr = plan->feature_mask(Tag("numr")) | frac;
  const std::uint32_t dnom = plan->feature_mask(Tag("dnom")) | frac;
  ASSERT_NE(frac, 0u);
  struct Case {
    std::u32string text;
    std::vector<std::uint32_t> masks;
  };
  const Case cases[] = {
      {U"1\u20442", {numr, frac, dnom}},
      {U"a\u2044b", {0, frac, 0}},
      {U"x12\u204434y", {0, numr, numr, frac, dnom, dnom, 0}},
  };
  for (const Case& c : cases) {
    std::vector<ClusteredCharacter> chars;
    GlyphBuffer buffer;
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      chars.push_back({i, c.text[i]});
      buffer.infos.push_back({.cluster = i});
    }
    set_fraction_masks(*plan, chars, buffer);
    std::vector<std::uint32_t> masks;
    for (const auto& g : buffer.infos) masks.push_back(g.mask);
    EXPECT_EQ(masks, c.masks);
  }
}

// Text that is not valid UTF-8 shapes one U+FFFD per ill-formed sequence (its maximal subpart),
// as the text editor shows it; clusters stay byte offsets of the original text.
TEST(ShaperTest, IllFormedUtf8IsReplacedNotSliced) {
  const Font font = small_font();
  std::string text =
      "A\xFF"
      "B\xE2\x82";
  expect_run(shape(font, text), {{1, 0, 501}, {0, 1, 500}, {2, 2, 502}, {0, 3, 500}});
  // A run boundary inside a sequence decodes what lies inside the run only.
  std::string euro =
      "\xE2\x82\xAC"
      "A";
  expect_run(shape(font, euro, false, 1, 4), {{0, 1, 500}, {0, 2, 500}, {1, 3, 501}});
}

// The characters shaped hidden, everywhere in the code space: the quick block test in front
// of the range search must pass every one of them through.
TEST(ShaperTest, DefaultIgnorablesEverywhere) {
  const std::pair<char32_t, char32_t> hidden[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  std::size_t wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    bool want = false;
    for (const auto& [first, last] : hidden) want |= c >= first && c <= last;
    if (is_default_ignorable(c) != want && wrong++ < 5) {
      ADD_FAILURE() << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Each glyph becomes 64, twice in each GSUB stage: the length limit is the call's, not the
// stage's, so the second stage cannot multiply what the first one grew.
TEST(ShaperTest, LengthLimitHoldsForTheWholeCall) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1({'a'}));
  s.b.u16(1);
  Be seq;
  seq.u16(64);
  for (int i = 0; i < 64; ++i) seq.u16('a');
  s.off16(seq.bytes);
  auto sub = s.finish();
  auto f =
      SyntheticFont::make({{"GSUB", layout_table({{"DFLT"}}, {{"liga", {0, 1}}, {"rvrn", {0, 1}}},
                                                 {{2, 0, {sub}}, {2, 0, {sub}}})}});
  auto run = f.shape(U"aa");
  EXPECT_GT(run.size(), 16384u);
  EXPECT_LE(run.size(), 16384u + 64 * 2);
}

}  // namespace
}  // namespace tovu_text::shape

namespace tovu_text::shape {
namespace {

// Once its plan and scratch lists exist, shaping Latin text allocates only the returned run.
TEST(ShaperTest, WarmShapingAllocatesOnlyTheReturnedRun) {
  auto bytes = testing::carried_font_bytes("Inter-Regular.ttf");
  auto font = *Font::parse(FontData::from_static(bytes), 0);
  ShapePlanCache cache;
  const std::string text = "AVATAR Type office 1/2 -> fjord, \"quoted\".";
  ShapeRequest r{0, text.size(), text, {}, font, unicode::Script::Latin, std::nullopt, false};
  (void)shape_with_cache(r, cache);
  std::size_t allocations;
  {
    test_support::AllocationCounter counter;
    ShapedRun run = shape_with_cache(r, cache);
    allocations = counter.count();
    EXPECT_FALSE(run.glyphs.empty());
  }
  EXPECT_EQ(allocations, 1u);
}

}  // namespace
}  // namespace tovu_text::shape
