// GSUB appliers on synthetic fonts, shaped by ours and by HarfBuzz; the ligature and
// multiplication bookkeeping and the work limits are checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gsub/lookup.h"
#include "tovu_text/opentype/layout/gsub/reverse_chaining.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/tests/opentype/layout/synthetic.h"

namespace tovu_text::opentype::layout {
namespace {

using namespace testing;
using shape::FeatureSetting;

// Builds a single substitution of format 1: the format word, the coverage offset, then one signed
// delta that is added to whichever covered glyph is matched. With {'a'} and 1, 'a' becomes 'b' and
// everything else stays.
std::vector<std::uint8_t> single_delta(const std::vector<std::uint16_t>& covered, int delta) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1(covered));
  s.b.i16(delta);
  return s.finish();
}

// The same subtable over one contiguous range, so a long run of glyphs needs a single coverage
// record. The nesting test relies on this, as its glyph changes at each level and must still be
// covered.
std::vector<std::uint8_t> single_range_delta(std::uint16_t first, std::uint16_t last, int delta) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage2({{first, last, 0}}));
  s.b.i16(delta);
  return s.finish();
}

// Multiple and alternate substitution share this layout, so it serves lookup types 2 and 3.
// Sequence i belongs to the glyph at coverage index i, so seqs must follow the order of covered
// and match it in length. An empty inner list is written as a bare count of 0.
std::vector<std::uint8_t> sequences(std::uint16_t format, const std::vector<std::uint16_t>& covered,
                                    const std::vector<std::vector<std::uint16_t>>& seqs) {
  Offsets s;
  s.b.u16(format);
  s.off16(coverage1(covered));
  s.b.u16(seqs.size());
  for (const auto& seq : seqs) {
    Be b;
    b.u16(seq.size());
    for (auto g : seq) b.u16(g);
    s.off16(b.bytes);
  }
  return s.finish();
}

// A ligature glyph with what must follow the set's first glyph: {300, {'i'}} in the set of 'f'
// turns f i into 300.
struct Lig {
  std::uint16_t glyph;
  std::vector<std::uint16_t> components;  // after the first
};

// One ligature set for the one covered first glyph.
std::vector<std::uint8_t> ligatures(std::uint16_t first, const std::vector<Lig>& ligs) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1({first}));
  s.b.u16(1);
  // Offsets to the ligatures count from the start of their set, not of the subtable, so the set is
  // built in an Offsets of its own and appended whole.
  Offsets set;
  set.b.u16(ligs.size());
  for (const Lig& l : ligs) {
    Be b;
    // The stored count includes the first glyph, which only the coverage names, hence the plus
    // one: {300, {'i'}} is written as 300, 2, 'i'.
    b.u16(l.glyph).u16(l.components.size() + 1);
    for (auto g : l.components) b.u16(g);
    set.off16(b.bytes);
  }
  s.off16(set.finish());
  return s.finish();
}

// Runs a lookup at one glyph of a matched context. The sequence index counts matched input glyphs
// from 0, so glyphs the lookup flag skips are not counted.
struct Record {
  std::uint16_t sequence, lookup;
};

// Chaining context format 3: coverages of one glyph each.
std::vector<std::uint8_t> chain3(const std::vector<std::uint16_t>& backtrack,
                                 const std::vector<std::uint16_t>& input,
                                 const std::vector<std::uint16_t>& lookahead,
                                 const std::vector<Record>& records) {
  Offsets s;
  s.b.u16(3);
  // Each of the three lists has its own count ahead of its offsets, and an empty list still writes
  // a 0. The backtrack is matched from the glyph nearest the input outwards, so a list of
  // different glyphs has to be given in reverse text order.
  for (const auto* list : {&backtrack, &input, &lookahead}) {
    s.b.u16(list->size());
    for (auto g : *list) s.off16(coverage1({g}));
  }
  s.b.u16(records.size());
  for (auto r : records) s.b.u16(r.sequence).u16(r.lookup);
  return s.finish();
}

// Context format 3.
std::vector<std::uint8_t> context3(const std::vector<std::vector<std::uint16_t>>& input,
                                   const std::vector<Record>& records) {
  Offsets s;
  // Here both counts come before the coverages, unlike in chain3, where the record count follows
  // the three lists.
  s.b.u16(3).u16(input.size()).u16(records.size());
  for (const auto& cov : input) s.off16(coverage1(cov));
  for (auto r : records) s.b.u16(r.sequence).u16(r.lookup);
  return s.finish();
}

// Makes a font around the given lookups. Without features only lookup 0 is tied to "liga", so the
// lookups after it run only when a context record calls them.
SyntheticFont gsub_font(const std::vector<LookupSpec>& lookups,
                        std::vector<FeatureSpec> features = {}) {
  if (features.empty()) features = {{"liga", {0}}};
  // An empty mark feature: marks are left where GPOS would put them, by both engines.
  auto gpos = layout_table({{"DFLT"}}, {{"mark", {0}}}, {{4, 0, {}}});
  return SyntheticFont::make({{"GSUB", layout_table({{"DFLT"}}, features, lookups)},
                              {"GPOS", gpos},
                              {"GDEF", synthetic_gdef()}});
}

// Runs one lookup directly over glyphs whose classes come from the synthetic GDEF.
struct Direct {
  // The byte vectors are declared before table and gdef because members are initialised in
  // declaration order and both are parsed from them. Code that replaces table_bytes later has to
  // parse table again.
  std::vector<std::uint8_t> table_bytes = {}, gdef_bytes = synthetic_gdef();
  LayoutTable table;
  Gdef gdef;
  GlyphBuffer buffer;

  Direct(const std::vector<LookupSpec>& lookups, const std::vector<GlyphId>& glyphs)
      : table_bytes(layout_table({{"DFLT"}}, {}, lookups)),
        table(*LayoutTable::parse(table_bytes)),
        gdef(*Gdef::parse(gdef_bytes)) {
    // Clusters number the glyphs from 0, so merging shows up in the results, and the mask of 1 is
    // the one apply passes, so no glyph is masked out.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      buffer.infos.push_back({.cluster = i, .mask = 1, .glyph = glyphs[i]});
    }
    // This needs the glyphs in place first. Without the classes kMark would not count as a mark,
    // and lookups with kIgnoreMarks would not skip it.
    buffer.set_glyph_classes(&gdef);
  }
  // Each call gives a fresh context at position 0 working on the shared buffer, with a length
  // limit worked out from the buffer's present size.
  ApplyContext context() {
    return ApplyContext(GlyphTableKind::Gsub, table, &gdef, buffer, false,
                        work_limit(buffer.size()));
  }
  // Walks the whole buffer with one lookup. The null digest means that no subtable is ruled out in
  // advance and that the subtables are read from their bytes.
  bool apply(std::uint16_t lookup = 0) {
    return context().apply_lookup_filtered(lookup, 1, nullptr);
  }
  std::vector<GlyphId> glyphs() const {
    std::vector<GlyphId> out;
    for (const auto& i : buffer.infos) out.push_back(i.glyph);
    return out;
  }
};

TEST(GsubTest, SingleSubstitution) {
  // Only 'a' is covered, and the walk moves on after a replacement, so abc gives b b c: the new
  // 'b' and the old one are both left alone.
  auto font = gsub_font({{1, 0, {single_delta({'a'}, 1)}}});
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"abc")), (std::vector<GlyphId>{'b', 'b', 'c'}));
  // The delta wraps in 16 bits: glyph 65535 plus 1 is glyph 0.
  Direct d({{1, 0, {single_delta({65535}, 1)}}}, {65535});
  EXPECT_TRUE(d.apply());
  EXPECT_EQ(d.glyphs(), (std::vector<GlyphId>{0}));
  EXPECT_TRUE(d.buffer.infos[0].substituted);
}

TEST(GsubTest, MalformedSubtableFallsThroughToTheNext) {
  // The coverage offset is 0xFF00 in a subtable of six bytes. Its delta is 1 and the next
  // subtable's is 2, so the result 'c' shows which of the two applied; the first would have given
  // 'b'.
  std::vector<std::uint8_t> broken = {0, 1, 0xFF, 0x00, 0, 1};  // coverage past the end
  auto font = gsub_font({{1, 0, {broken, single_delta({'a'}, 2)}}});
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"a")), (std::vector<GlyphId>{'c'}));
}

TEST(GsubTest, LigatureOverSkippedMarkRetagsIt) {
  // With kIgnoreMarks the matcher steps over the mark between f and i. The ligature takes the
  // place of f, i is removed, and the mark is left behind the ligature.
  std::vector<LookupSpec> lookups = {{4, kIgnoreMarks, {ligatures('f', {{300, {'i'}}})}}};
  auto font = gsub_font(lookups);
  auto run = font.expect_like_harfbuzz(U"f\u0300i");
  EXPECT_EQ(glyph_ids(run), (std::vector<GlyphId>{300, kMark}));
  Direct d(lookups, {'f', kMark, 'i'});
  EXPECT_TRUE(d.apply());
  ASSERT_EQ(d.buffer.size(), 2u);
  const auto& lig = d.buffer.infos[0];
  const auto& mark = d.buffer.infos[1];
  // On the ligature lig_comp is the number of components, 2 for f and i. On the mark it is the
  // component the mark follows, counted from 1, so the mark after f has 1. The shared lig_id ties
  // the two together, and lig_kind tells the ligature (1) from a glyph that belongs to one (2).
  EXPECT_EQ(lig.lig_kind, 1);
  EXPECT_EQ(lig.lig_id, 1);
  EXPECT_EQ(lig.lig_comp, 2);
  EXPECT_TRUE(lig.ligated);
  EXPECT_EQ(mark.lig_kind, 2);
  EXPECT_EQ(mark.lig_id, 1);
  EXPECT_EQ(mark.lig_comp, 1);
  // The mark began in cluster 1. Forming the ligature merges the span from f to i, skipped glyphs
  // included, into the lowest cluster, 0.
  EXPECT_EQ(mark.cluster, 0u);
}

TEST(GsubTest, LigatureIdsWrapTo1) {
  Direct d({{4, 0, {ligatures('f', {{300, {'i'}}})}}}, {'f', 'i'});
  // The id after 255 is 1 and not 0, because 0 marks a glyph that belongs to no ligature.
  d.buffer.next_lig_id = 255;
  EXPECT_TRUE(d.apply());
  EXPECT_EQ(d.buffer.infos[0].lig_id, 1);
}

TEST(GsubTest, BaseWithMarksIsNoLigature) {
  // The flag is 0 here, so the marks are matched as components instead of being skipped.
  std::vector<LookupSpec> lookups = {{4, 0, {ligatures('e', {{301, {kMark, kMark + 1}}})}}};
  auto font = gsub_font(lookups);
  auto run = font.expect_like_harfbuzz(U"e\u0300\u0301x");
  EXPECT_EQ(glyph_ids(run), (std::vector<GlyphId>{301, 'x'}));
  Direct d(lookups, {'e', kMark, kMark + 1, 'x'});
  d.buffer.infos[3].cluster = 9;
  EXPECT_TRUE(d.apply());
  ASSERT_EQ(d.buffer.size(), 2u);
  // When a base joins only with marks, the result is still treated as a base: it gets no id and no
  // kind, and the counter is not used up. An id here would make later marks look as if they
  // belonged to one component of a ligature.
  EXPECT_EQ(d.buffer.infos[0].lig_id, 0);
  EXPECT_EQ(d.buffer.infos[0].lig_kind, 0);
  EXPECT_EQ(d.buffer.next_lig_id, 0);
}

TEST(GsubTest, MultipleSubstitution) {
  // One subtable holds the three cases: 'a' grows to three glyphs, 'b' vanishes and 'c' is swapped
  // for one. So abcd becomes x y z, nothing, q, and the uncovered d.
  std::vector<LookupSpec> lookups = {
      {2, 0, {sequences(1, {'a', 'b', 'c'}, {{'x', 'y', 'z'}, {}, {'q'}})}}};
  auto font = gsub_font(lookups);
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"abcd")),
            (std::vector<GlyphId>{'x', 'y', 'z', 'q', 'd'}));

  Direct d(lookups, {'a'});
  auto ctx = d.context();
  // The mask is set by hand because a single step is called here, not apply_lookup_filtered, which
  // takes the mask as an argument. The single step also lets the position be read straight
  // afterwards.
  ctx.lookup_mask = 1;
  auto lookup = *ctx.lookup_list.lookup(0);
  EXPECT_TRUE(ctx.apply_subtables_at_position(lookup, nullptr));
  // The position lands behind all three new glyphs, so the same lookup does not visit its own
  // output.
  EXPECT_EQ(ctx.position, 3u);
  ASSERT_EQ(d.buffer.size(), 3u);
  for (std::uint8_t i = 0; i < 3; ++i) {
    // The parts of an expansion are numbered from 0, whereas a mark's ligature component counts
    // from 1. All three keep the cluster of the glyph they came from.
    EXPECT_EQ(d.buffer.infos[i].lig_comp, i);
    EXPECT_EQ(d.buffer.infos[i].lig_kind, 2);
    EXPECT_TRUE(d.buffer.infos[i].multiplied);
    EXPECT_EQ(d.buffer.infos[i].cluster, 0u);
  }

  // Into nothing: the glyph goes and the walk stays where it was.
  Direct none(lookups, {'b', 'd'});
  auto c2 = none.context();
  c2.lookup_mask = 1;
  // The lookup was taken from d's table. It can be used with this context because both tables were
  // built from the same lookups and d is still alive.
  EXPECT_TRUE(c2.apply_subtables_at_position(lookup, nullptr));
  // After the removal 'd' stands at index 0. Moving the position on would step over it without
  // trying the lookup there.
  EXPECT_EQ(c2.position, 0u);
  EXPECT_EQ(none.glyphs(), (std::vector<GlyphId>{'d'}));

  // Into one: a plain replacement, not multiplied.
  Direct one(lookups, {'c'});
  EXPECT_TRUE(one.apply());
  EXPECT_FALSE(one.buffer.infos[0].multiplied);
  EXPECT_EQ(one.glyphs(), (std::vector<GlyphId>{'q'}));
}

TEST(GsubTest, MultipleSubstitutionStopsAtTheLengthLimit) {
  // Each expansion swaps one glyph for three and so adds two: 2 glyphs become 4, which a limit of
  // 4 still allows, and the second expansion would need 6.
  Direct d({{2, 0, {sequences(1, {'a'}, {{'x', 'y', 'z'}})}}}, {'a', 'a'});
  ApplyContext ctx(GlyphTableKind::Gsub, d.table, &d.gdef, d.buffer, false, 4);
  // The result is true although the second 'a' was refused, since the lookup did apply once.
  EXPECT_TRUE(ctx.apply_lookup_filtered(0, 1, nullptr));
  // The first grows the buffer to 4; the second would pass the limit.
  EXPECT_EQ(d.glyphs(), (std::vector<GlyphId>{'x', 'y', 'z', 'a'}));
}

// The feature's value picks the alternate, counting from 1: with x and y listed, 1 gives x and 2
// gives y. A value of 3 is past the end of the list and leaves 'a' as it was.
TEST(GsubTest, AlternateByRequestedValue) {
  std::vector<LookupSpec> lookups = {{3, 0, {sequences(1, {'a'}, {{'x', 'y'}})}}};
  auto font = gsub_font(lookups, {{"aalt", {0}}});
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"a", {{Tag("aalt"), 2}})),
            (std::vector<GlyphId>{'y'}));
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"a", {{Tag("aalt"), 1}})),
            (std::vector<GlyphId>{'x'}));
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"a", {{Tag("aalt"), 3}})),
            (std::vector<GlyphId>{'a'}));
}

// Reverse chaining holds its replacement in the subtable itself and not in records: the coverage,
// the two context lists, then one substitute for each covered glyph, which here is the single
// glyph to.
std::vector<std::uint8_t> reverse1(std::uint16_t from, std::uint16_t to,
                                   const std::vector<std::uint16_t>& backtrack,
                                   const std::vector<std::uint16_t>& lookahead) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1({from}));
  s.b.u16(backtrack.size());
  for (auto g : backtrack) s.off16(coverage1({g}));
  s.b.u16(lookahead.size());
  for (auto g : lookahead) s.off16(coverage1({g}));
  s.b.u16(1).u16(to);
  return s.finish();
}

TEST(GsubTest, ReverseChainingKeepsThePosition) {
  // 'a' becomes 'b' only between a 'c' and an 'a'. In caaa that holds at index 1 alone: index 2
  // has an 'a' before it, and index 3 has nothing after it.
  std::vector<LookupSpec> lookups = {{8, 0, {reverse1('a', 'b', {'c'}, {'a'})}}};
  auto font = gsub_font(lookups);
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"caaa")),
            (std::vector<GlyphId>{'c', 'b', 'a', 'a'}));
  Direct d({{8, 0, {reverse1('a', 'b', {}, {'a'})}}}, {'a', 'a'});
  auto ctx = d.context();
  auto lookup = *ctx.lookup_list.lookup(0);
  auto sub = *lookup.subtable(0);
  // The comparison with true sets an applied result apart from both a subtable that did not match
  // and a malformed one. The glyph is replaced in place and the position stays, because the
  // backward walk does the moving itself.
  EXPECT_EQ(gsub::apply_reverse_chaining_substitution(sub, ctx), true);
  EXPECT_EQ(ctx.position, 0u);
  EXPECT_EQ(d.glyphs(), (std::vector<GlyphId>{'b', 'a'}));
}

TEST(GsubTest, BacktrackOf65NeverMatches) {
  for (std::size_t n : {64u, 65u}) {
    // All the backtrack glyphs are the same, so their order plays no part and only the length
    // differs between the two rounds.
    std::vector<std::uint16_t> back(n, 'a');
    auto font =
        gsub_font({{6, 0, {chain3(back, {'b'}, {}, {{0, 1}})}}, {1, 0, {single_delta({'b'}, 1)}}});
    // Seventy glyphs precede the 'b', more than either backtrack needs, so a miss at 65 comes from
    // the limit and not from running out of text.
    std::u32string text(70, U'a');
    text += U'b';
    // HarfBuzz has no such limit: the 65 are checked by hand.
    auto run = n == 64 ? font.expect_like_harfbuzz(text) : font.shape(text);
    EXPECT_EQ(run.back().glyph, n == 64 ? 'c' : 'b');
  }
}

TEST(GsubTest, NestedLookupsShiftTheMatchedIndices) {
  // A ligature over the first three input glyphs, then the glyph that followed it.
  auto lig = gsub_font({{5, 0, {context3({{'a'}, {'b'}, {'c'}, {'d'}}, {{0, 1}, {1, 2}})}},
                        {4, 0, {ligatures('a', {{300, {'b', 'c'}}})}},
                        {1, 0, {single_delta({'d'}, 1)}}});
  // The ligature leaves 300 and d, so the matched glyphs shrink from four to two and index 1 now
  // names d. Lookup 2 raises it to e.
  EXPECT_EQ(glyph_ids(lig.expect_like_harfbuzz(U"abcd")), (std::vector<GlyphId>{300, 'e'}));
  // One into three, then the second glyph of the expansion.
  auto mult = gsub_font({{5, 0, {context3({{'a'}, {'b'}}, {{0, 1}, {1, 2}})}},
                         {2, 0, {sequences(1, {'a'}, {{'x', 'y', 'z'}})}},
                         {1, 0, {single_delta({'y'}, -20)}}});
  // After the expansion the matched glyphs are x y z b, so index 1 names y and no longer b. Lookup
  // 2 covers only y, which makes a wrong index visible: y would stay unchanged.
  EXPECT_EQ(glyph_ids(mult.expect_like_harfbuzz(U"ab")),
            (std::vector<GlyphId>{'x', 'y' - 20, 'z', 'b'}));
}

TEST(GsubTest, NestingStopsAtDepth16) {
  // Lookup 0 raises the glyph by one and calls itself: 16 levels run.
  Direct d({{5, 0, {context3({{'A'}}, {})}}}, {'A'});
  // Replaces the placeholder table. The subtable is written out by hand because its coverage has
  // to be a range, which context3 does not write.
  d.table_bytes = layout_table({{"DFLT"}}, {},
                               {{5, 0, {[] {
                                   Offsets s;
                                   s.b.u16(3).u16(1).u16(2);
                                   // The range is wide enough for the raised glyph to match again
                                   // at each level, so the coverage does not end the recursion.
                                   s.off16(coverage2({{'A', 'A' + 40, 0}}));
                                   // Two records, both at sequence index 0: first lookup 1, which
                                   // raises the glyph, then lookup 0, which is this lookup again.
                                   s.b.u16(0).u16(1).u16(0).u16(0);
                                   return s.finish();
                                 }()}},
                                {1, 0, {single_range_delta('A', 'A' + 40, 1)}}});
  // The earlier table was parsed from bytes that have since been replaced.
  d.table = *LayoutTable::parse(d.table_bytes);
  EXPECT_TRUE(d.apply());
  // Sixteen raises take 65 to 81. The coverage runs to 105, so the recursion ended on its depth
  // and not on a miss.
  EXPECT_EQ(d.glyphs(), (std::vector<GlyphId>{'A' + 16}));
}

TEST(GsubTest, ExtensionLookups) {
  Offsets ext;
  // The second word is the lookup type of the target, 1 for single substitution, which is applied
  // in place of the outer type 7.
  ext.b.u16(1).u16(1);
  ext.off32(single_delta({'a'}, 3));
  auto font = gsub_font({{7, 0, {ext.finish()}}});
  EXPECT_EQ(glyph_ids(font.expect_like_harfbuzz(U"ab")), (std::vector<GlyphId>{'d', 'b'}));
}

}  // namespace
}  // namespace tovu_text::opentype::layout

namespace tovu_text::opentype::layout {
namespace {

// Every cut of a valid subtable is read safely: malformed or not applied, never a read
// outside its bytes (the sanitizer build checks), and the whole one applies.
TEST(GsubTest, TruncatedSubtablesAreReadSafely) {
  struct Case {
    std::uint16_t type;
    std::vector<std::uint8_t> subtable;
    std::vector<GlyphId> glyphs;
  };
  Offsets ext;
  ext.b.u16(1).u16(1);
  ext.off32(single_delta({'a'}, 3));
  // One case for each lookup type from 1 to 8, with glyphs that make the uncut subtable apply at
  // the starting position chosen below.
  const Case cases[] = {
      {1, single_delta({'a'}, 1), {'a'}},
      {2, sequences(1, {'a'}, {{'x', 'y'}}), {'a'}},
      {3, sequences(1, {'a'}, {{'x', 'y'}}), {'a'}},
      {4, ligatures('f', {{300, {'i'}}}), {'f', 'i'}},
      {5, context3({{'a'}, {'b'}}, {{0, 1}}), {'a', 'b'}},
      {6, chain3({'c'}, {'a'}, {'b'}, {{0, 1}}), {'c', 'a', 'b'}},
      {7, ext.finish(), {'a'}},
      {8, reverse1('a', 'b', {'c'}, {'d'}), {'c', 'a', 'd'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The two chaining types need a 'c' in front of the matched glyph, so they start at index 1;
    // the others start at 0.
    const std::size_t at = c.type == 6 ? 1 : c.type == 8 ? 1 : 0;
    for (std::size_t len = 0; len <= c.subtable.size(); ++len) {
      // A copy of exactly the cut, so that reading past it is a sanitizer error.
      std::vector<std::uint8_t> cut(c.subtable.begin(), c.subtable.begin() + len);
      // Lookup 0 has no subtables, as the cut is handed over directly below. It is there so that
      // the single substitution has index 1, which the records of the context cases call.
      Direct d({{c.type, 0, {}}, {1, 0, {single_delta({'a'}, 1)}}}, c.glyphs);
      auto ctx = d.context();
      ctx.position = at;
      auto r = gsub::apply_subtable(c.type, cut, ctx);
      // Only the whole subtable has a result to check. The shorter cuts are run for their reads
      // alone.
      if (len == c.subtable.size()) {
        EXPECT_EQ(r, true);
      }
    }
  }
}

}  // namespace
}  // namespace tovu_text::opentype::layout

namespace tovu_text::opentype::layout {
namespace {

// Chaining context subtables of each format, ligature and single substitutions, random over a
// few glyphs, apply the same from the tables the plan resolves as from their bytes.
TEST(GsubTest, ResolvedContextsAndLigaturesApplyLikeTheBytes) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(82);
  // Six glyphs are few enough for random contexts to match often, and the mark among them gives
  // kIgnoreMarks something to skip.
  const std::vector<std::uint16_t> alphabet = {'a', 'b', 'c', 'd', 'e', kMark};
  auto glyph = [&] { return alphabet[rng() % alphabet.size()]; };
  auto glyphs = [&](std::size_t max) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0, n = rng() % (max + 1); i < n; ++i) out.push_back(glyph());
    return out;
  };
  // Gives one to four glyphs, sorted and without duplicates, because a coverage is searched in
  // order and an index must belong to one glyph.
  auto covered = [&] {
    std::vector<std::uint16_t> out = glyphs(3);
    out.push_back(glyph());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  // The skip raises only the count, for lists whose first glyph is implied by the coverage: two
  // items with a skip of 1 are written under a count of 3.
  auto put = [](Be& b, const std::vector<std::uint16_t>& items, std::size_t skip = 0) {
    b.u16(items.size() + skip);
    for (auto v : items) b.u16(v);
  };
  // With values at 0 the rule lists glyphs, as format 1 needs; otherwise it lists classes below
  // values, as format 2 does.
  auto rule = [&](std::uint16_t values) {
    auto pick = [&](std::size_t max) {
      std::vector<std::uint16_t> out;
      for (std::size_t i = 0, n = rng() % (max + 1); i < n; ++i) {
        out.push_back(values ? static_cast<std::uint16_t>(rng() % values) : glyph());
      }
      return out;
    };
    Be b;
    put(b, pick(2));
    const auto input = pick(2);
    put(b, input, 1);
    put(b, pick(2));
    const std::size_t records = rng() % 3;
    b.u16(records);
    // The index can be one past the matched input. With two listed glyphs the input has three,
    // indices 0 to 2, and the draw gives 0 to 3, so both routes must treat such a record alike.
    for (std::size_t r = 0; r < records; ++r) b.u16(rng() % (input.size() + 2)).u16(1);
    return b.bytes;
  };
  // A context rule: the input after the first, then the records, each count ahead of it.
  auto context_rule = [&](std::uint16_t values) {
    std::vector<std::uint16_t> input;
    for (std::size_t i = 0, n = rng() % 3; i < n; ++i) {
      input.push_back(values ? static_cast<std::uint16_t>(rng() % values) : glyph());
    }
    const std::size_t records = rng() % 3;
    Be b;
    b.u16(input.size() + 1).u16(records);
    for (auto v : input) b.u16(v);
    for (std::size_t r = 0; r < records; ++r) b.u16(rng() % (input.size() + 2)).u16(1);
    return b.bytes;
  };
  auto rule_sets = [&](Offsets& s, std::size_t sets, std::uint16_t values, bool chained) {
    s.b.u16(sets);
    for (std::size_t i = 0; i < sets; ++i) {
      // About one set in five is a null offset, meaning that no rule starts with that glyph or
      // class.
      if (rng() % 5 == 0) {
        s.b.u16(0);
        continue;
      }
      Offsets set;
      const std::size_t rules = rng() % 4;
      set.b.u16(rules);
      for (std::size_t r = 0; r < rules; ++r) {
        set.off16(chained ? rule(values) : context_rule(values));
      }
      s.off16(set.finish());
    }
  };
  // Covers a to e with classes 0 to 2. The mark is outside the array and so has class 0.
  auto random_class_def = [&] {
    std::vector<std::uint16_t> classes;
    for (std::uint16_t g = 'a'; g <= 'e'; ++g) classes.push_back(rng() % 3);
    return class_def1('a', classes);
  };
  auto chain = [&]() -> std::vector<std::uint8_t> {
    Offsets s;
    switch (rng() % 3) {
      case 0: {
        const auto cov = covered();
        s.b.u16(1);
        s.off16(coverage1(cov));
        rule_sets(s, cov.size(), 0, true);
        break;
      }
      case 1:
        s.b.u16(2);
        s.off16(coverage1(covered()));
        for (int i = 0; i < 3; ++i) {
          if (rng() % 4 == 0) {
            s.b.u16(0);
          } else {
            s.off16(random_class_def());
          }
        }
        // There may be fewer sets than the three classes, so a glyph's class can lie past the end
        // of the list.
        rule_sets(s, rng() % 4, 3, true);
        break;
      default: {
        s.b.u16(3);
        // Backtrack, input and lookahead in turn. The input, marked by its 3, gets one to four
        // coverages and is never empty; the other two get none to two.
        for (std::size_t max : {2, 3, 2}) {
          const std::size_t n = rng() % (max + 1) + (max == 3 ? 1 : 0);
          s.b.u16(n);
          for (std::size_t i = 0; i < n; ++i) s.off16(coverage1(covered()));
        }
        const std::size_t records = rng() % 3;
        s.b.u16(records);
        for (std::size_t r = 0; r < records; ++r) s.b.u16(rng() % 4).u16(1);
      }
    }
    return s.finish();
  };
  // Class definition offset 0 included: the bytes route reads the subtable itself there.
  auto context = [&]() -> std::vector<std::uint8_t> {
    Offsets s;
    switch (rng() % 3) {
      case 0: {
        const auto cov = covered();
        s.b.u16(1);
        s.off16(coverage1(cov));
        rule_sets(s, cov.size(), 0, false);
        break;
      }
      case 1:
        s.b.u16(2);
        s.off16(coverage1(covered()));
        if (rng() % 4 == 0) {
          s.b.u16(0);
        } else {
          s.off16(random_class_def());
        }
        rule_sets(s, rng() % 4, 3, false);
        break;
      default: {
        const std::size_t n = 1 + rng() % 3, records = rng() % 3;
        s.b.u16(3).u16(n).u16(records);
        for (std::size_t i = 0; i < n; ++i) s.off16(coverage1(covered()));
        for (std::size_t r = 0; r < records; ++r) s.b.u16(rng() % 4).u16(1);
      }
    }
    return s.finish();
  };
  // A component list may be empty, which makes a ligature of the first glyph alone. Several
  // ligatures in a set can match the same text, so both routes must also agree on which comes
  // first.
  auto ligature_subtable = [&] {
    std::vector<Lig> ligs;
    for (std::size_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
      ligs.push_back({static_cast<std::uint16_t>(300 + rng() % 10), glyphs(2)});
    }
    return ligatures(glyph(), ligs);
  };
  // Format 2's list may be shorter than its coverage: the glyphs past it stay.
  auto single_subtable = [&] {
    const auto cov = covered();
    if (rng() % 2) return single_delta(cov, static_cast<int>(rng() % 5) - 2);
    Offsets s;
    s.b.u16(2);
    s.off16(coverage1(cov));
    // At times one short of the coverage, and even 0 when a single glyph is covered.
    const std::size_t n = cov.size() - rng() % 2;
    s.b.u16(n);
    for (std::size_t i = 0; i < n; ++i) s.b.u16(300 + rng() % 10);
    return s.finish();
  };
  std::size_t resolved_subtables = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // Chaining context, context, ligature and single subtables in turn.
    const std::uint16_t type = std::array<std::uint16_t, 4>{6, 5, 4, 1}[round % 4];
    std::vector<std::vector<std::uint8_t>> subtables;
    for (std::size_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
      subtables.push_back(type == 1   ? single_subtable()
                          : type == 4 ? ligature_subtable()
                          : type == 5 ? context()
                                      : chain());
    }
    const std::uint16_t flag = rng() % 2 ? kIgnoreMarks : 0;
    const std::vector<LookupSpec> lookups = {{type, flag, subtables},
                                             {1, 0, {single_delta({'a', 'b', 'c'}, 1)}}};
    for (int text = 0; text < 20; ++text) {
      std::vector<GlyphId> input;
      for (std::size_t i = 0, n = 1 + rng() % 8; i < n; ++i) input.push_back(glyph());
      // Two equal buffers with tables of their own: one is applied with a digest and the other
      // without, so neither run sees the other's changes.
      Direct plain(lookups, input), resolved(lookups, input);
      const LookupDigest digest =
          LookupDigest::build(GlyphTableKind::Gsub, *resolved.table.lookup_list.lookup(0));
      // Counted for the first text only, since the twenty texts of a round share the same
      // subtables.
      if (text == 0) {
        for (const ResolvedTables& t : digest.resolved) resolved_subtables += t.chain || t.coverage;
      }
      const bool applied = resolved.context().apply_lookup_filtered(0, 1, &digest);
      ASSERT_EQ(applied, plain.apply());
      ASSERT_EQ(resolved.glyphs(), plain.glyphs());
      // The glyph lists were just found equal, so both buffers have the same length and one index
      // serves for both.
      for (std::size_t i = 0; i < plain.buffer.size(); ++i) {
        const auto &a = resolved.buffer.infos[i], &b = plain.buffer.infos[i];
        ASSERT_EQ(a.cluster, b.cluster);
        ASSERT_EQ(a.lig_kind, b.lig_kind);
        ASSERT_EQ(a.lig_id, b.lig_id);
        ASSERT_EQ(a.lig_comp, b.lig_comp);
      }
    }
  }
  // Guards against the comparison proving nothing: were the tables not resolved, both runs would
  // read the bytes and agree. The 400 rounds make about 800 subtables, of which more than 600 must
  // be resolved.
  EXPECT_GT(resolved_subtables, 600u);
}

}  // namespace
}  // namespace tovu_text::opentype::layout
