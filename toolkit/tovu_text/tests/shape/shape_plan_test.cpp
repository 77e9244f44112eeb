// Plans on synthetic fonts: features kept and dropped, mask bits, stages, the cache.
#include "tovu_text/shape/shape_plan.h"

#include <gtest/gtest.h>

#include "tovu_text/shape/script_shaper.h"
#include "tovu_text/shape/would_substitute.h"
#include "tovu_text/tests/opentype/layout/synthetic.h"

namespace tovu_text::shape {
namespace {

using namespace opentype::testing;

// Lays out a GSUB single substitution in format 2: the format, the offset of the coverage, a
// count, then one substitute per covered glyph. The count of 1 has to match the one glyph in the
// coverage.
std::vector<std::uint8_t> single(std::uint16_t from, std::uint16_t to) {
  Offsets s;
  s.b.u16(2);
  s.off16(coverage1({from}));
  s.b.u16(1).u16(to);
  return s.finish();
}

// Builds the plan directly, without a cache, so two calls with the same arguments do the work
// twice. Direction goes into the key as 0 for left to right and 1 for right to left.
std::shared_ptr<const ShapePlan> plan_for(const SyntheticFont& f,
                                          std::vector<FeatureSetting> features = {},
                                          bool rtl = false) {
  ShapePlanKey key{std::move(features), f.font.id(), static_cast<std::uint8_t>(rtl), std::nullopt,
                   unicode::Script::Latin};
  return ShapePlan::build(f.font, key, shaper_for_script(unicode::Script::Latin));
}

TEST(ShapePlanTest, FontWithoutLayoutTablesKeepsOnlyKern) {
  auto f = SyntheticFont::make({});
  auto plan = plan_for(f);
  ASSERT_EQ(plan->features.size(), 1u);
  const PlannedFeature& kern = plan->features[0];
  EXPECT_EQ(kern.tag, Tag("kern"));
  // The font has no table that could supply kerning, so the feature stays in the plan, marked for
  // the fallback.
  EXPECT_TRUE(kern.needs_fallback);
  EXPECT_EQ(kern.mask, 1u);
  // Stages are present even when no lookup falls into them: two for GSUB and one for GPOS.
  ASSERT_EQ(plan->gsub_stages.size(), 2u);
  ASSERT_EQ(plan->gpos_stages.size(), 1u);
  for (const auto& s : plan->gsub_stages) EXPECT_TRUE(s.empty());
  EXPECT_TRUE(plan->gpos_stages[0].empty());
  EXPECT_TRUE(plan->kerning_requested());
  EXPECT_FALSE(plan_for(f, {{Tag("kern"), 0}})->kerning_requested());
}

TEST(ShapePlanTest, RequestedValuesAndMaskBits) {
  // Glyph ids here are character codes. Each feature names its lookups by index, and the three
  // lookups map a to b, c to d and e to f.
  auto f = SyntheticFont::make(
      {{"GSUB",
        layout_table({{"DFLT"}},
                     {{"aalt", {0}}, {"liga", {1}}, {"frac", {2}}, {"numr", {2}}, {"rvrn", {1}}},
                     {{1, 0, {single('a', 'b')}},
                      {1, 0, {single('c', 'd')}},
                      {1, 0, {single('e', 'f')}}})}});
  // The feature liga is on without being asked for; a requested value of 0 removes it from the
  // plan, so looking it up gives null.
  EXPECT_NE(plan_for(f)->feature(Tag("liga")), nullptr);
  EXPECT_EQ(plan_for(f, {{Tag("liga"), 0}})->feature(Tag("liga")), nullptr);
  struct Case {
    std::uint32_t value;
    std::uint32_t bits;
  };
  // A bits value of 0 stands for a mask of one bit. The value 3 needs two bits; 300 would need
  // nine but gets eight, so the global mask keeps 300 & 255 = 44.
  for (Case c : {Case{1, 0}, Case{3, 2}, Case{300, 8}}) {
    auto plan = plan_for(f, {{Tag("aalt"), c.value}});
    const PlannedFeature* aalt = plan->feature(Tag("aalt"));
    ASSERT_NE(aalt, nullptr);
    EXPECT_EQ(std::popcount(aalt->mask), static_cast<int>(c.bits == 0 ? 1 : c.bits));
    // The global mask holds the value, clipped to the feature's bits.
    EXPECT_EQ((plan->global_mask & aalt->mask) >> aalt->shift,
              c.value & (aalt->mask >> aalt->shift));
  }
  // Lookup 1 is listed by liga (stage 1) and rvrn (stage 0): once per stage. Lookup 2 by frac
  // and numr in one stage: once, with both masks.
  auto plan = plan_for(f);
  ASSERT_EQ(plan->gsub_stages.size(), 2u);
  ASSERT_EQ(plan->gsub_stages[0].size(), 1u);
  EXPECT_EQ(plan->gsub_stages[0][0].lookup_index, 1);
  std::vector<std::uint16_t> stage1;
  // Lookup 0 must not appear, because only aalt lists it and this plan does not request aalt.
  for (const auto& l : plan->gsub_stages[1]) stage1.push_back(l.lookup_index);
  EXPECT_EQ(stage1, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(plan->gsub_stages[1][1].mask,
            plan->feature_mask(Tag("frac")) | plan->feature_mask(Tag("numr")));
  EXPECT_EQ(plan->global_mask & plan->feature_mask(Tag("frac")), 0u);  // plain: off by default
}

TEST(ShapePlanTest, EqualKeysShareOnePlan) {
  auto f = SyntheticFont::make({});
  ShapePlanCache cache;
  std::string text = "ab";
  std::vector<FeatureSetting> none, liga = {{Tag("liga"), 1}};
  // Only the features and the direction vary between calls, so they alone decide whether two calls
  // have equal keys.
  auto shape = [&](const std::vector<FeatureSetting>& features, bool rtl) {
    shape_with_cache({0, 2, text, features, f.font, unicode::Script::Latin, std::nullopt, rtl},
                     cache);
  };
  shape(none, false);
  auto first =
      cache.find(ShapePlanKeyView(none, f.font.id(), 0, std::nullopt, unicode::Script::Latin));
  shape(none, false);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(
      cache.find(ShapePlanKeyView(none, f.font.id(), 0, std::nullopt, unicode::Script::Latin)),
      first);
  // Asking for liga with value 1 makes a new key although liga is on by default, and so does the
  // other direction: 1 + 1 + 1 = 3 plans.
  shape(liga, false);
  shape(none, true);
  EXPECT_EQ(cache.size(), 3u);
}

TEST(ShapePlanTest, WouldSubstitute) {
  auto f = SyntheticFont::make(
      {{"GSUB", layout_table({{"DFLT"}}, {{"liga", {0}}}, {{1, 0, {single('a', 'b')}}})}});
  auto plan = plan_for(f);
  // Glyph a is in the lookup's coverage and c is not; the font has no ss01, so that probe has no
  // lookup to try.
  const GlyphId a[] = {'a'}, c[] = {'c'};
  GlyphBuffer probe;
  EXPECT_TRUE(would_substitute(*plan, Tag("liga"), a, probe));
  EXPECT_FALSE(would_substitute(*plan, Tag("liga"), c, probe));
  EXPECT_FALSE(would_substitute(*plan, Tag("ss01"), a, probe));
}

}  // namespace
}  // namespace tovu_text::shape
