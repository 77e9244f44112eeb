// The common layout structures, the lookup walk and its limits on small synthetic tables.
#include "tovu_text/opentype/layout/layout_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gdef.h"
#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/opentype/layout/script_list.h"
#include "tovu_text/opentype/layout/script_tag.h"
#include "tovu_text/tests/opentype/font_builder.h"

namespace tovu_text::opentype::layout {
namespace {

using testing::Be;
using testing::class_def1;
using testing::class_def2;
using testing::coverage1;
using testing::coverage2;
using testing::GlyphRange;
using testing::layout_table;
using testing::LookupSpec;
using testing::Offsets;

// Sets the base class by hand, so the lookup walks can run without a GDEF. The mask of 1 matches
// the one these tests pass to apply_lookup_filtered.
GlyphBuffer buffer_of(const std::vector<GlyphId>& glyphs) {
  GlyphBuffer b;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    b.infos.push_back(
        {.cluster = i, .mask = 1, .glyph = glyphs[i], .glyph_class = GlyphClass::Base});
  }
  return b;
}

std::vector<GlyphId> glyphs_of(const GlyphBuffer& b) {
  std::vector<GlyphId> out;
  for (const auto& i : b.infos) out.push_back(i.glyph);
  return out;
}

std::vector<std::uint8_t> single_delta(const std::vector<std::uint16_t>& covered, int delta) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1(covered));
  s.b.i16(delta);
  return s.finish();
}

// Wraps a subtable for a lookup of type 7. The type given here is the target's, and passing 7 with
// another extension builds the nested case that is refused below.
std::vector<std::uint8_t> extension(std::uint16_t type, std::vector<std::uint8_t> target) {
  Offsets s;
  s.b.u16(1).u16(type);
  s.off32(std::move(target));
  return s.finish();
}

// Reverse chaining: glyph 1 becomes 2 when the next glyph is 1.
std::vector<std::uint8_t> reverse_one_before_one() {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1({1}));
  // No backtrack and one lookahead coverage, so only the glyph after the current one decides.
  s.b.u16(0).u16(1);
  s.off16(coverage1({1}));
  s.b.u16(1).u16(2);
  return s.finish();
}

TEST(LayoutTableTest, HeaderChecks) {
  auto good = layout_table({{"DFLT"}}, {}, {});
  EXPECT_TRUE(LayoutTable::parse(good).has_value());
  // The header takes ten bytes: four for the version and two for each of the three list offsets.
  // Nine cut the last offset short.
  EXPECT_FALSE(LayoutTable::parse(Bytes(good).first(9)).has_value());
  auto v2 = good;
  v2[1] = 2;
  v2[0] = 0;
  // Ten bytes are enough for the header, so the major version of 2 is what gets it refused.
  EXPECT_FALSE(
      LayoutTable::parse(std::vector<std::uint8_t>{0, 2, 0, 0, 0, 0, 0, 0, 0, 0}).has_value());
  auto no_scripts = good;
  // Bytes 4 and 5 are the script list offset. An offset of 0 means an absent list, which reads as
  // empty and does not fail the table.
  no_scripts[4] = no_scripts[5] = 0;
  auto t = LayoutTable::parse(no_scripts);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->script_list.count(), 0u);
}

TEST(LayoutTableTest, LookupWithFilteringSetMustHoldTheSetWord) {
  Be list;
  list.u16(1).u16(4);                          // one lookup at offset 4
  list.u16(1).u16(0x0010).u16(1).u16(0x0000);  // type 1, flag 0x10, one subtable, then the end
  // The second span is the single two-byte offset that follows the count.
  LookupList l{{list.bytes, Bytes(list.bytes).subspan(2, 2), 2}};
  // Flag 0x10 says that a filtering set index follows the subtable offsets. The data ends before
  // it, so the whole lookup is refused and not run without its filter.
  EXPECT_FALSE(l.lookup(0).has_value());
  list.u16(7);
  // The spans are taken anew because appending to the vector may have moved its bytes.
  LookupList with_set{{list.bytes, Bytes(list.bytes).subspan(2, 2), 2}};
  auto lookup = with_set.lookup(0);
  ASSERT_TRUE(lookup.has_value());
  EXPECT_EQ(lookup->mark_filtering_set, 7);
}

TEST(LayoutTableTest, CoverageAndClassDefinitions) {
  const auto c1_bytes = coverage1({3, 8, 20});
  auto c1 = Coverage::parse(c1_bytes);
  ASSERT_TRUE(c1.has_value());
  // The index is the glyph's place in the list, so 8, the second of three, has index 1.
  EXPECT_EQ(c1->index(8), 1);
  EXPECT_FALSE(c1->index(9).has_value());
  // A range starting at coverage index 65535 covers only its first glyph.
  const auto c2_bytes = coverage2({{10, 12, 65535}});
  auto c2 = Coverage::parse(c2_bytes);
  ASSERT_TRUE(c2.has_value());
  // Glyph 11 would need index 65536, which does not fit in 16 bits. It counts as uncovered and
  // does not wrap round to index 0.
  EXPECT_EQ(c2->index(10), 65535);
  EXPECT_FALSE(c2->index(11).has_value());
  EXPECT_FALSE(Coverage::parse(std::vector<std::uint8_t>{0, 3, 0, 0}).has_value());
  // The count promises two glyphs, but the bytes hold only one. The line before has a format that
  // is neither 1 nor 2.
  EXPECT_FALSE(Coverage::parse(std::vector<std::uint8_t>{0, 1, 0, 2, 0, 5}).has_value());

  // The array starts at glyph 10, so 10 has class 1 and 11 has class 2. Glyphs on either side of
  // it fall into class 0, which is an answer and not a failure.
  const auto cd_bytes = class_def1(10, {1, 2});
  auto cd = ClassDef::parse(cd_bytes);
  ASSERT_TRUE(cd.has_value());
  EXPECT_EQ(cd->class_of(9), 0);
  EXPECT_EQ(cd->class_of(10), 1);
  EXPECT_EQ(cd->class_of(11), 2);
  EXPECT_EQ(cd->class_of(12), 0);
  EXPECT_FALSE(ClassDef::parse(std::vector<std::uint8_t>{0, 3, 0, 0}).has_value());
}

TEST(LayoutTableTest, GdefClassesAndRejections) {
  // Classes for glyphs 1, 2 and 3 in turn: base, mark, and a value outside the four defined
  // classes.
  const auto g_bytes = testing::gdef_table(class_def1(1, {1, 3, 7}));
  auto g = Gdef::parse(g_bytes);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->glyph_class(2), GlyphClass::Mark);
  EXPECT_EQ(g->glyph_class(3), GlyphClass::Unclassified);  // class 7 reads so
  Be v12;
  // Version 1.2 adds the mark glyph sets offset and so needs 14 bytes, one more than there are
  // here.
  v12.u16(1).u16(2).u16(0).u16(0).u16(0).u16(0).u8(0);  // 13 bytes
  EXPECT_FALSE(Gdef::parse(v12.bytes).has_value());
  // A glyph class definition of unknown format makes the whole GDEF fail; it is not just dropped
  // from it.
  auto broken = testing::gdef_table(std::vector<std::uint8_t>{0, 9, 0, 0});
  EXPECT_FALSE(Gdef::parse(broken).has_value());
}

// Resolved classes and mark glyph sets answer as the searches do, for every glyph id: those of
// the carried faces, and random definitions (ranges out of order and overlapping among them)
// resolved for fewer glyphs than they cover.
TEST(LayoutTableTest, ResolvedGdefClassesMatchTheSearch) {
  auto check = [](const Gdef& searched, std::size_t glyph_count) {
    // Resolving changes only the copy, so the original still answers by searching.
    Gdef resolved = searched;
    resolved.resolve(glyph_count);
    // The counter is wider than a glyph id: a 16-bit one would wrap at 0xFFFF and the loop would
    // not end. Ids past glyph_count are included on purpose, since they must get the same answers
    // too.
    for (std::uint32_t g = 0; g <= 0xFFFF; ++g) {
      const auto glyph = static_cast<GlyphId>(g);
      ASSERT_EQ(resolved.glyph_class(glyph), searched.glyph_class_searched(glyph)) << g;
      ASSERT_EQ(resolved.mark_attach_class(glyph), searched.mark_attach_class_searched(glyph)) << g;
      // The random tables below have at most three sets, so indices past the last set are asked
      // for as well.
      for (std::uint16_t set = 0; set < 6; ++set) {
        ASSERT_EQ(resolved.in_mark_glyph_set(set, glyph),
                  searched.in_mark_glyph_set_searched(set, glyph))
            << g << " in set " << set;
      }
    }
  };
  std::size_t faces = 0;
  for (const auto& file : collection::font_files()) {
    auto font = Font::parse(FontData::from_static(file.bytes), 0);
    ASSERT_TRUE(font.has_value()) << file.name;
    auto bytes = font->table(Tag("GDEF"));
    // A face without a GDEF, or with one that does not parse, has nothing to compare. The count
    // checked after the loop makes sure that not every face was passed over.
    if (!bytes) continue;
    auto gdef = Gdef::parse(*bytes);
    if (!gdef) continue;
    SCOPED_TRACE(file.name);
    check(*gdef, font->glyph_count());
    ++faces;
  }
  EXPECT_GT(faces, 0u);
  std::mt19937 rng(82);
  auto random_ranges = [&] {
    // Up to eleven ranges, starting below 300 and up to 40 glyphs long, so they often overlap.
    // Values go up to 8, past the classes that have a meaning.
    std::vector<GlyphRange> ranges;
    for (std::uint32_t i = 0, n = rng() % 12; i < n; ++i) {
      const auto first = static_cast<std::uint16_t>(rng() % 300);
      ranges.push_back({first, static_cast<std::uint16_t>(first + rng() % 40),
                        static_cast<std::uint16_t>(rng() % 9)});
    }
    // Half of the lists stay in the order drawn. A search over unsorted ranges can miss a glyph,
    // and the resolved form must then miss it too.
    if (rng() % 2) {
      std::sort(ranges.begin(), ranges.end(),
                [](const GlyphRange& a, const GlyphRange& b) { return a.first < b.first; });
    }
    return ranges;
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<std::uint16_t> array;
    for (std::uint32_t i = 0, n = rng() % 50; i < n; ++i) array.push_back(rng() % 9);
    const auto classes = round % 2 ? class_def2(random_ranges())
                                   : class_def1(static_cast<std::uint16_t>(rng() % 100), array);
    std::vector<std::vector<std::uint8_t>> sets;
    for (std::uint32_t i = 0, n = rng() % 4; i < n; ++i) {
      std::vector<std::uint16_t> glyphs;
      // The first set stays below glyph 300 and the later ones spread up to 5999, so both dense
      // and sparse sets occur.
      for (std::uint32_t k = 0, m = rng() % 12; k < m; ++k)
        glyphs.push_back(rng() % (i ? 6000 : 300));
      if (rng() % 2) std::sort(glyphs.begin(), glyphs.end());
      sets.push_back(rng() % 3 ? coverage1(glyphs) : coverage2(random_ranges()));
    }
    const auto gdef_bytes = testing::gdef_table(classes, class_def2(random_ranges()), sets);
    const auto gdef = Gdef::parse(gdef_bytes);
    ASSERT_TRUE(gdef.has_value());
    SCOPED_TRACE(round);
    // The count is anything from 0 to 399 while the ranges can reach glyph 338 and the sets far
    // more, so resolving often stops short of what is defined.
    check(*gdef, rng() % 400);
  }
}

// Coverages and class definitions read into arrays (and coverages into bits) answer as their
// searches do for every glyph id: random records, in order or not, overlapping, wrapping past
// index 65535, some left empty.
TEST(LayoutTableTest, ResolvedCoveragesAndClassesMatchTheSearch) {
  std::mt19937 rng(82);
  // With huge_index the ranges start at coverage indices 65530 to 65535. One of ten glyphs from
  // 65530 then has indices for its first six only, and the rest are uncovered.
  auto random_ranges = [&](bool huge_index) {
    std::vector<GlyphRange> ranges;
    for (std::uint32_t i = 0, n = rng() % 10; i < n; ++i) {
      const auto first = static_cast<std::uint16_t>(rng() % 500);
      // About one range in eight ends before it starts and so holds nothing. The exception is a
      // first glyph of 0, where the last wraps to 65535 and the range takes in every glyph.
      const auto last = static_cast<std::uint16_t>(rng() % 8 == 0 ? first - 1 : first + rng() % 60);
      ranges.push_back(
          {first, last, static_cast<std::uint16_t>(huge_index ? 65530 + rng() % 6 : rng() % 300)});
    }
    if (rng() % 2) {
      std::sort(ranges.begin(), ranges.end(),
                [](const GlyphRange& a, const GlyphRange& b) { return a.first < b.first; });
    }
    return ranges;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::uint16_t> glyphs;
    for (std::uint32_t i = 0, n = rng() % 30; i < n; ++i) glyphs.push_back(rng() % 700);
    if (rng() % 2) std::sort(glyphs.begin(), glyphs.end());
    // Even rounds use a glyph list and odd ones ranges; of the odd rounds every other one has the
    // huge indices.
    const auto cov_bytes = round % 2 ? coverage2(random_ranges(round % 4 == 1)) : coverage1(glyphs);
    const auto cov = Coverage::parse(cov_bytes);
    ASSERT_TRUE(cov.has_value());
    std::vector<std::uint16_t> array;
    for (std::uint32_t i = 0, n = rng() % 40; i < n; ++i) array.push_back(rng() % 9);
    // The array form starts at glyph 65500 or later and can hold up to 39 classes, so it may run
    // past the last glyph id. Those extra entries must not reappear at the low ids.
    const auto cd_bytes = round % 2
                              ? class_def2(random_ranges(false))
                              : class_def1(static_cast<std::uint16_t>(65500 + rng() % 36), array);
    const auto cd = ClassDef::parse(cd_bytes);
    ASSERT_TRUE(cd.has_value());
    // A limit of 0x10000 admits the widest span there can be, so both must resolve, which the
    // assertion below requires.
    const auto rcov = ResolvedCoverage::of(*cov, 0x10000);
    const auto rcd = ResolvedClassDef::of(*cd, 0x10000);
    ASSERT_TRUE(rcov && rcd);
    const CoverageBits bits = CoverageBits::of(*cov);
    for (std::uint32_t g = 0; g <= 0xFFFF; ++g) {
      const auto glyph = static_cast<GlyphId>(g);
      ASSERT_EQ(rcov->index(glyph), cov->index(glyph)) << g;
      ASSERT_EQ(bits.contains(glyph), cov->contains(glyph)) << g;
      ASSERT_EQ(rcd->class_of(glyph), cd->class_of(glyph)) << g;
    }
  }
  // Too wide a span is left to the search.
  const auto wide_bytes = coverage1({1, 5000});
  const auto wide = Coverage::parse(wide_bytes);
  // From 1 to 5000 is a span of 5000 glyphs although only two are covered. A limit of 4096 is too
  // small, and 5000 just fits.
  EXPECT_FALSE(ResolvedCoverage::of(*wide, 4096).has_value());
  EXPECT_TRUE(ResolvedCoverage::of(*wide, 5000).has_value());
}

// A digest may hold a glyph that was never added, but it must not miss one that was, since a miss
// would skip a lookup that applies. The false answers checked here are therefore chosen values,
// not a general promise.
TEST(LayoutTableTest, GlyphDigests) {
  GlyphDigest d;
  d.add(5);
  EXPECT_TRUE(d.contains(5));
  EXPECT_FALSE(d.contains(6));
  EXPECT_FALSE(GlyphDigest{}.contains(0));
  EXPECT_TRUE(GlyphDigest::full().contains(65535));
  GlyphDigest r;
  r.add_range(100, 200);
  for (GlyphId g : {100, 150, 200}) EXPECT_TRUE(r.contains(g));
  GlyphDigest wide;
  // A range this wide sets all the bits, so the result equals the full digest.
  wide.add_range(0, 65535);
  EXPECT_EQ(wide, GlyphDigest::full());
  GlyphDigest none;
  // A range whose end comes before its start adds nothing.
  none.add_range(9, 3);
  EXPECT_EQ(none, GlyphDigest{});
  EXPECT_TRUE(d.intersects(GlyphDigest::full()));
  EXPECT_FALSE(d.intersects(GlyphDigest{}));
}

// Keeps the bytes next to the table parsed from them. They are declared first because the table's
// initialiser reads them.
struct Walk {
  std::vector<std::uint8_t> bytes;
  LayoutTable table;
  explicit Walk(const std::vector<LookupSpec>& lookups)
      : bytes(layout_table({{"DFLT"}}, {}, lookups)), table(*LayoutTable::parse(bytes)) {}
};

// Every glyph a coverage lists can start the lookup, sorted or not; others cannot.
TEST(LayoutTableTest, StartGlyphsHoldEveryCoveredGlyph) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> coverage;
    std::vector<GlyphId> in, out;
    bool every;
  };
  // The glyphs expected to be out sit directly beside the covered ones, to catch ranges that are
  // off by one. The last case lists none, because once a set is too wide to keep, any glyph may
  // start the lookup.
  const std::vector<Case> cases = {
      {"glyph list", coverage1({3, 70, 200}), {3, 70, 200}, {0, 2, 4, 69, 71, 199, 201}, false},
      // Ranges out of order: a search could miss some, the set still holds them all.
      {"unsorted ranges",
       coverage2({{500, 510, 0}, {20, 22, 11}}),
       {20, 22, 500, 505, 510},
       {19, 23, 499, 511, 0xFFFF},
       false},
      {"too wide to keep", coverage2({{1, 9000, 0}}), {1, 9000}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A single substitution around the case's own coverage bytes. Its delta has no bearing on
    // which glyphs can start.
    Offsets s;
    s.b.u16(1);
    s.off16(c.coverage);
    s.b.i16(1);
    Walk w({{1, 0, {s.finish()}}});
    const LookupDigest d =
        LookupDigest::build(GlyphTableKind::Gsub, *w.table.lookup_list.lookup(0));
    EXPECT_EQ(d.starts.every, c.every);
    for (GlyphId g : c.in) EXPECT_TRUE(d.may_start(g)) << g;
    for (GlyphId g : c.out) EXPECT_FALSE(d.may_start(g)) << g;
  }
  // A buffer holding none of a lookup's few start glyphs rules the lookup out, even when its
  // digest overlaps theirs bit by bit.
  Walk w({{1, 0, {single_delta({0, 17}, 1)}}});
  const LookupDigest d = LookupDigest::build(GlyphTableKind::Gsub, *w.table.lookup_list.lookup(0));
  GlyphDigest present;
  present.add(81);  // shares 17's low bits
  present.add(5);   // shares 0's middle bits
  // The overlap is made up of two different pairs, 81 with 17 and 5 with 0, since 81 is 64 plus
  // 17. No single start glyph is matched in full, so asking for 0 and 17 one at a time rules the
  // lookup out.
  EXPECT_TRUE(d.union_digest.intersects(present));
  EXPECT_FALSE(d.may_apply(present));
  present.add(17);
  EXPECT_TRUE(d.may_apply(present));
}

TEST(LayoutTableTest, ExtensionTargetDecidesTheDirection) {
  struct Case {
    std::vector<std::vector<std::uint8_t>> subtables;
    std::vector<GlyphId> expected;
  };
  // Three glyphs 1. Walking backwards, the last has no next glyph, the middle one becomes 2, and
  // the first then sees a 2 and stays: 1 2 1. Walking forwards, the first and middle ones each
  // still see a 1 after them: 2 2 1. The first subtable's target type sets the direction for the
  // whole lookup.
  const Case cases[] = {
      {{extension(8, reverse_one_before_one())}, {1, 2, 1}},  // from the last glyph
      {{extension(1, single_delta({9}, 1)), extension(8, reverse_one_before_one())}, {2, 2, 1}},
  };
  for (const Case& c : cases) {
    Walk w({{7, 0, c.subtables}});
    auto buffer = buffer_of({1, 1, 1});
    ApplyContext ctx(GlyphTableKind::Gsub, w.table, nullptr, buffer, false, 1000);
    EXPECT_TRUE(ctx.apply_lookup_filtered(0, 1, nullptr));
    EXPECT_EQ(glyphs_of(buffer), c.expected);
  }
}

TEST(LayoutTableTest, ExtensionOfExtensionIsSkippedAndTheNextSubtableTried) {
  Walk w(
      {{7,
        0,
        {extension(7, extension(1, single_delta({1}, 5))), extension(1, single_delta({1}, 1))}}});
  // The nested extension would have given 6 and the second subtable gives 2, so the result tells
  // which one ran.
  auto buffer = buffer_of({1});
  ApplyContext ctx(GlyphTableKind::Gsub, w.table, nullptr, buffer, false, 1000);
  EXPECT_TRUE(ctx.apply_lookup_filtered(0, 1, nullptr));
  EXPECT_EQ(glyphs_of(buffer), (std::vector<GlyphId>{2}));
}

TEST(LayoutTableTest, BudgetAndDigestSkipping) {
  Walk w({{1, 0, {single_delta({7}, 1)}}});
  auto empty = buffer_of({});
  ApplyContext none(GlyphTableKind::Gsub, w.table, nullptr, empty, false, 1000);
  EXPECT_FALSE(none.apply_lookup_filtered(0, 1, nullptr));
  // An empty buffer still gets the base amount of 16384. A single glyph raises it to 16448, which
  // is 64 more.
  EXPECT_EQ(none.ops_budget, 16384u);

  auto one = buffer_of({3});
  ApplyContext ctx(GlyphTableKind::Gsub, w.table, nullptr, one, false, 1000);
  EXPECT_EQ(ctx.ops_budget, 16448u);
  auto lookup = *w.table.lookup_list.lookup(0);
  auto digest = LookupDigest::build(GlyphTableKind::Gsub, lookup);
  ASSERT_EQ(digest.subtables.size(), 1u);
  EXPECT_FALSE(digest.union_digest.contains(3));
  // The subtable's digest misses glyph 3: it is not entered and costs nothing.
  EXPECT_FALSE(ctx.apply_subtables_at_position(lookup, &digest));
  EXPECT_EQ(ctx.ops_budget, 16448u);
  // Without a digest the subtable is entered and its coverage searched. It does not apply, but the
  // attempt still costs one unit.
  EXPECT_FALSE(ctx.apply_subtables_at_position(lookup, nullptr));
  EXPECT_EQ(ctx.ops_budget, 16447u);
}

TEST(LayoutTableTest, ScriptTags) {
  using unicode::Script;
  struct Case {
    Script script;
    std::vector<std::string> tags;
  };
  // The order of the tags counts, as they are tried in turn: Devanagari has its newer tag first.
  // Hiragana shares the tag of Katakana, short names are padded with spaces to four letters, and
  // Common has no tag of its own.
  const Case cases[] = {
      {Script::Common, {}},
      {Script::Latin, {"latn"}},
      {Script::Devanagari, {"dev2", "deva"}},
      {Script::Hiragana, {"kana"}},
      {Script::Yi, {"yi  "}},
      {Script::Nko, {"nko "}},
      {Script::Arabic, {"arab"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (Tag t : opentype_script_tags(c.script)) got.push_back(t.to_string());
    EXPECT_EQ(got, c.tags);
  }
}

TEST(LayoutTableTest, ScriptAndLanguageSelection) {
  using testing::LangSysSpec;
  using testing::ScriptSpec;
  // Four features with the same tag, since only their indices are compared. An empty language name
  // in a case stands for the script's default language system.
  std::vector<testing::FeatureSpec> features(4, {"liga", {}});
  struct Case {
    std::vector<ScriptSpec> scripts;
    std::vector<Tag> tags;
    std::optional<Tag> language;
    std::vector<std::uint16_t> expected;  // feature indices; {99} for none
  };
  const Case cases[] = {
      // dev2 before deva; deva alone; neither but DFLT.
      {{{"deva", {{"", {0}}}}, {"dev2", {{"", {1}}}}}, {Tag("dev2"), Tag("deva")}, {}, {1}},
      {{{"deva", {{"", {0}}}}}, {Tag("dev2"), Tag("deva")}, {}, {0}},
      {{{"DFLT", {{"", {2}}}}}, {Tag("dev2"), Tag("deva")}, {}, {2}},
      // Only latn serves anything.
      {{{"latn", {{"", {3}}}}}, {Tag("arab")}, {}, {3}},
      // A language the script lacks: the "dflt" record before the default system.
      {{{"latn", {{"", {0}}, {"dflt", {1}}, {"TRK ", {2}}}}}, {Tag("latn")}, Tag("DEU "), {1}},
      {{{"latn", {{"", {0}}, {"TRK ", {2}}}}}, {Tag("latn")}, Tag("TRK "), {2}},
      {{{"cyrl", {{"", {0}}}}}, {Tag("latn")}, {}, {99}},
  };
  for (const Case& c : cases) {
    auto bytes = layout_table(c.scripts, features, {});
    auto t = LayoutTable::parse(bytes);
    ASSERT_TRUE(t.has_value());
    auto l = ScriptList::select(t->script_list, c.tags, c.language);
    std::vector<std::uint16_t> got;
    // The 99 lies outside the four feature indices, so finding no language system cannot be
    // confused with a real answer or with an empty list.
    if (!l) got.push_back(99);
    for (std::size_t i = 0; l && i < l->count(); ++i) got.push_back((*l)[i]);
    EXPECT_EQ(got, c.expected);
    if (l) {
      EXPECT_FALSE(l->required_feature.has_value());
    }
  }
}

TEST(LayoutTableTest, ScriptTableOutsideTheListIsSkipped) {
  auto bytes = layout_table({{"latn", {{"", {0}}}}, {"DFLT", {{"", {1}}}}},
                            {{"liga", {}}, {"kern", {}}}, {});
  auto t = LayoutTable::parse(bytes);
  ASSERT_TRUE(t.has_value());
  // Point the latn record's offset past the script list.
  std::size_t list = (bytes[4] << 8) | bytes[5];
  // The record starts after the two-byte count and has a four-byte tag ahead of its offset. The
  // new offset is 0xFFF0, far past the end of this small table.
  bytes[list + 2 + 4] = 0xFF;
  bytes[list + 2 + 5] = 0xF0;
  t = LayoutTable::parse(bytes);
  // Only latn is asked for, yet feature 1 comes back: a script whose table cannot be read counts
  // as absent, and the choice falls through to DFLT.
  auto l = ScriptList::select(t->script_list, std::vector<Tag>{Tag("latn")}, std::nullopt);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ((*l)[0], 1);
}

TEST(LookupFilterTest, FlagsAndMarkSets) {
  // This GDEF has neither glyph classes nor attachment classes, only one mark glyph set that holds
  // glyph 20. The classes in the cases come from the GlyphInfo itself.
  const auto gdef_bytes = testing::gdef_table(std::nullopt, std::nullopt, {coverage1({20})});
  auto gdef = *Gdef::parse(gdef_bytes);
  auto mark = [](GlyphId g, std::uint16_t attach = 0) {
    return GlyphInfo{.glyph = g, .mark_attach_class = attach, .glyph_class = GlyphClass::Mark};
  };
  struct Case {
    LookupFilter filter;
    GlyphInfo glyph;
    bool accepted;
  };
  // Each filter lists the GDEF, the filtering set index and the lookup flag. The ignore flags look
  // at one class each, so a component passes kIgnoreMarks. A filtering set that cannot be looked
  // up rejects the mark and does not let it through.
  const Case cases[] = {
      {{nullptr, std::nullopt, kIgnoreMarks}, mark(20), false},
      {{nullptr, std::nullopt, kIgnoreBaseGlyphs}, {.glyph_class = GlyphClass::Base}, false},
      {{nullptr, std::nullopt, kIgnoreLigatures}, {.glyph_class = GlyphClass::Ligature}, false},
      {{nullptr, std::nullopt, kIgnoreMarks}, {.glyph_class = GlyphClass::Component}, true},
      {{nullptr, std::nullopt, 0x0200}, mark(21, 1), false},  // attachment type 2
      {{nullptr, std::nullopt, 0x0200}, mark(21, 2), true},
      {{nullptr, std::nullopt, 0}, mark(21, 1), true},
      {{nullptr, std::uint16_t{0}, kUseMarkFilteringSet}, mark(20), false},  // no GDEF sets
      {{&gdef, std::uint16_t{0}, kUseMarkFilteringSet}, mark(20), true},
      {{&gdef, std::uint16_t{0}, kUseMarkFilteringSet}, mark(21), false},
      {{&gdef, std::uint16_t{1}, kUseMarkFilteringSet}, mark(20), false},  // set past the count
  };
  for (const Case& c : cases) EXPECT_EQ(c.filter.accepts(c.glyph), c.accepted);
}

TEST(SkippingIteratorTest, SkipsRejectedGlyphsAndStopsOutsideTheMask) {
  std::vector<GlyphInfo> infos = {
      {.mask = 1, .glyph = 1, .glyph_class = GlyphClass::Base},
      {.mask = 1, .glyph = 2, .glyph_class = GlyphClass::Mark},
      {.mask = 2, .glyph = 3, .glyph_class = GlyphClass::Base},
      {.mask = 1, .glyph = 4, .glyph_class = GlyphClass::Base},
  };
  // Starts at index 0 and looks only beyond it. The mark at index 1 is skipped whatever its mask,
  // but an accepted glyph with the wrong mask ends the search, so glyph 4, which would fit, is not
  // reached.
  SkippingIterator it{{nullptr, std::nullopt, kIgnoreMarks}, infos, 0, 1};
  EXPECT_EQ(it.next(), std::nullopt);  // glyph 3 is accepted but outside the mask
  // The index stays on the glyph that ended the search.
  EXPECT_EQ(it.index, 2u);
  // With all mask bits set the same search succeeds at index 2, which shows that the mask alone
  // stopped the first one.
  SkippingIterator all{{nullptr, std::nullopt, kIgnoreMarks}, infos, 0, ~0u};
  EXPECT_EQ(all.next(), 2u);
  // Going back from index 2 passes over the mark at 1 and lands on 0.
  SkippingIterator back{{nullptr, std::nullopt, kIgnoreMarks}, infos, 2, ~0u};
  EXPECT_EQ(back.prev(), 0u);
  // An empty filter accepts these glyphs, so the searches from the first and the last index fail
  // only because they reach the ends of the buffer.
  SkippingIterator first{{}, infos, 0, ~0u};
  EXPECT_EQ(first.prev(), std::nullopt);
  SkippingIterator last{{}, infos, 3, ~0u};
  EXPECT_EQ(last.next(), std::nullopt);
}

}  // namespace
}  // namespace tovu_text::opentype::layout
