// GPOS appliers and the driver's positioning steps on synthetic fonts, against HarfBuzz; the
// legacy kern table, which HarfBuzz applies differently on purpose, by hand.
#include <gtest/gtest.h>

#include <bit>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gpos/lookup.h"
#include "tovu_text/opentype/layout/gpos/value_record.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/opentype/layout/lookup_filter.h"
#include "tovu_text/shape/legacy_kerning.h"
#include "tovu_text/tests/opentype/layout/synthetic.h"

namespace tovu_text::opentype::layout {
namespace {

using namespace testing;
using shape::FeatureSetting;

// `advance2` reaches the font only when the builder is asked for second values; otherwise it is
// ignored.
struct Pair {
  std::uint16_t first, second;
  std::int16_t advance1, advance2;
};

// Pair adjustment format 1 on x advances; value format 2 is 0 when no second values are given.
std::vector<std::uint8_t> pair1(const std::vector<Pair>& pairs, bool second_values) {
  // The map sorts by first glyph, so coverage order and pair set order agree, and the n-th covered
  // glyph finds the n-th set. Inside a set the records keep the caller's order, so second glyphs
  // should be given in ascending order.
  std::map<std::uint16_t, std::vector<Pair>> by_first;
  for (const Pair& p : pairs) by_first[p.first].push_back(p);
  std::vector<std::uint16_t> firsts;
  for (auto& [g, _] : by_first) firsts.push_back(g);
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1(firsts));
  // Value format 0 takes no space, so a pair record is 4 bytes without second values and 6 with
  // them. The record loop below has to make the same choice or every later record is misread.
  s.b.u16(0x0004).u16(second_values ? 0x0004 : 0).u16(firsts.size());
  for (auto& [g, list] : by_first) {
    Be set;
    set.u16(list.size());
    for (const Pair& p : list) {
      set.u16(p.second).i16(p.advance1);
      if (second_values) set.i16(p.advance2);
    }
    s.off16(set.bytes);
  }
  return s.finish();
}

// Anchor format 1: a format word, then x and y in design units, 6 bytes in all.
std::vector<std::uint8_t> anchor(std::int16_t x, std::int16_t y) {
  Be b;
  b.u16(1).i16(x).i16(y);
  return b.bytes;
}

struct MarkSpec {
  std::uint16_t glyph, mark_class;
  std::int16_t x, y;
};

// Records follow the order of `marks`, and a mark finds its record by coverage index. The coverage
// is built from the same list, so marks should be given in ascending glyph order.
std::vector<std::uint8_t> mark_array(const std::vector<MarkSpec>& marks) {
  Offsets a;
  a.b.u16(marks.size());
  for (const MarkSpec& m : marks) {
    a.b.u16(m.mark_class);
    a.off16(anchor(m.x, m.y));
  }
  return a.finish();
}

struct Point {
  std::int16_t x, y;
};
// A row of anchors, one per mark class; a missing one is written as offset 0.
using Row = std::vector<std::optional<Point>>;

// Only the row count is stored. The column count comes from the class count in the enclosing
// subtable, so each row must have exactly that many entries.
std::vector<std::uint8_t> anchor_matrix(const std::vector<Row>& rows) {
  Offsets m;
  m.b.u16(rows.size());
  for (const Row& r : rows) {
    for (const auto& p : r) {
      if (p) {
        m.off16(anchor(p->x, p->y));
      } else {
        // The empty slot keeps its place in the row. Leaving it out would shift the anchors of all
        // later classes by one column.
        m.b.u16(0);
      }
    }
  }
  return m.finish();
}

std::vector<std::uint16_t> glyphs_of(const std::vector<MarkSpec>& marks) {
  std::vector<std::uint16_t> out;
  for (const auto& m : marks) out.push_back(m.glyph);
  return out;
}

// Mark-to-base (type 4) or mark-to-mark (type 6): one row per base glyph.
// A subtable of a lookup type, applied to `glyphs` at `at`.
struct SubtableCase {
  std::uint16_t type;
  std::vector<std::uint8_t> subtable;
  std::vector<GlyphId> glyphs;
  // Index where the lookup is applied: the first glyph of a pair, but the later glyph for
  // attachments, which search backwards for their partner.
  std::size_t at;
};

// The glyphs as positioning finds them: classed by `gdef`, each advancing 500 + its id.
GlyphBuffer positioned(const std::vector<GlyphId>& glyphs, const Gdef& gdef) {
  GlyphBuffer buffer;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    buffer.infos.push_back({.cluster = i, .mask = 1, .glyph = glyphs[i]});
  }
  // Attachment lookups tell marks from bases by these classes, so a buffer without them would not
  // exercise the same paths.
  buffer.set_glyph_classes(&gdef);
  buffer.start_positioning([](GlyphId g) { return 500 + g; });
  return buffer;
}

// `rows` runs parallel to `bases`, and `classes` must equal the length of each row as well as
// exceed every `mark_class`.
std::vector<std::uint8_t> mark_attachment(const std::vector<MarkSpec>& marks,
                                          const std::vector<std::uint16_t>& bases,
                                          const std::vector<Row>& rows, std::uint16_t classes) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1(glyphs_of(marks))).off16(coverage1(bases));
  s.b.u16(classes);
  s.off16(mark_array(marks)).off16(anchor_matrix(rows));
  return s.finish();
}

// Mark-to-ligature: one matrix (rows = components) per ligature glyph.
std::vector<std::uint8_t> mark_to_ligature(const std::vector<MarkSpec>& marks,
                                           const std::vector<std::uint16_t>& ligatures,
                                           const std::vector<std::vector<Row>>& attach,
                                           std::uint16_t classes) {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1(glyphs_of(marks))).off16(coverage1(ligatures));
  s.b.u16(classes);
  s.off16(mark_array(marks));
  // The ligature array has its own builder because its offsets count from the start of the array,
  // not from the start of the subtable.
  Offsets array;
  array.b.u16(attach.size());
  for (const auto& rows : attach) array.off16(anchor_matrix(rows));
  s.off16(array.finish());
  return s.finish();
}

// A glyph without an entry cannot join the one before it, and one without an exit cannot join the
// one after it.
struct CursiveSpec {
  std::uint16_t glyph;
  std::optional<Point> entry, exit;
};

std::vector<std::uint8_t> cursive(const std::vector<CursiveSpec>& glyphs) {
  Offsets s;
  s.b.u16(1);
  std::vector<std::uint16_t> covered;
  for (const auto& g : glyphs) covered.push_back(g.glyph);
  s.off16(coverage1(covered));
  s.b.u16(glyphs.size());
  for (const auto& g : glyphs) {
    // The record order is fixed: entry first, then exit. Swapping them would join the glyphs at
    // the wrong ends.
    for (const auto& a : {g.entry, g.exit}) {
      if (a) {
        s.off16(anchor(a->x, a->y));
      } else {
        s.b.u16(0);
      }
    }
  }
  return s.finish();
}

// Features name their lookups by index into the list beside them; GPOS and GSUB indices are
// counted separately.
struct GposSpec {
  std::vector<FeatureSpec> features;
  std::vector<LookupSpec> lookups;
  std::vector<FeatureSpec> gsub_features = {};
  std::vector<LookupSpec> gsub_lookups = {};
};

SyntheticFont gpos_font(const GposSpec& spec, std::optional<std::vector<std::uint8_t>> kern = {}) {
  std::vector<TableBytes> tables = {{"GPOS", layout_table({{"DFLT"}}, spec.features, spec.lookups)},
                                    {"GDEF", synthetic_gdef()}};
  // GSUB is written only when there are lookups for it; `gsub_features` alone has no effect.
  if (!spec.gsub_lookups.empty()) {
    tables.push_back({"GSUB", layout_table({{"DFLT"}}, spec.gsub_features, spec.gsub_lookups)});
  }
  return SyntheticFont::make(tables, std::move(kern));
}

std::vector<std::uint8_t> ligature_ffi() {
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1({'f'}));
  s.b.u16(1);
  Offsets set;
  set.b.u16(1);
  Be lig;
  // Glyph 300 replaces three components. The count includes the first f, which the coverage
  // already matched, so only the second f and the i are listed.
  lig.u16(300).u16(3).u16('f').u16('i');
  set.off16(lig.bytes);
  s.off16(set.finish());
  return s.finish();
}

TEST(GposTest, KerningChainAdjustsBothPairs) {
  // Without second values the walk stays on the second glyph: A V and V A both kern.
  auto font = gpos_font(
      {{{"kern", {0}}}, {{2, 0, {pair1({{'A', 'V', -80, 0}, {'V', 'A', -60, 0}}, false)}}}});
  auto run = font.expect_like_harfbuzz(U"AVA");
  // Unkerned advances are 500 plus the character code: 565 for A, 586 for V. The first two glyphs
  // therefore end at 485 and 526.
  EXPECT_EQ(run[0].x_advance, 565 - 80);
  EXPECT_EQ(run[1].x_advance, 586 - 60);
  // With second values the walk moves past the pair.
  auto both = gpos_font(
      {{{"kern", {0}}}, {{2, 0, {pair1({{'A', 'V', -80, 10}, {'V', 'A', -60, 0}}, true)}}}});
  // Here V ends at 586 + 10 = 596, and the V A value of -60 is not used because V was already
  // consumed as a second glyph.
  both.expect_like_harfbuzz(U"AVA");
  // A pair whose second glyph lacks the feature's mask bit is not adjusted.
  auto off = font.expect_like_harfbuzz(U"AV", {{Tag("kern"), 0}});
  EXPECT_EQ(off[0].x_advance, 565);
}

TEST(GposTest, ClassPairsUpToTheirCounts) {
  Offsets s;
  s.b.u16(2);
  s.off16(coverage1({'A', 'B'}));
  s.b.u16(0x0004).u16(0);
  s.off16(class_def1('A', {0, 1}));        // A class 0, B class 1
  s.off16(class_def1('V', {1, 0, 0, 2}));  // V class 1, Y class 2 (= the count)
  s.b.u16(2).u16(2);
  // One value per cell, row by row: (0,0) = 0, (0,1) = -40, (1,0) = -7, (1,1) = -50. A V reads row
  // 0, column 1; B V reads row 1, column 1.
  s.b.i16(0).i16(-40).i16(-7).i16(-50);
  auto font = gpos_font({{{"kern", {0}}}, {{2, 0, {s.finish()}}}});
  auto run = font.expect_like_harfbuzz(U"AVBVAY");
  EXPECT_EQ(run[0].x_advance, 565 - 40);
  EXPECT_EQ(run[2].x_advance, 566 - 50);
  // Without the bound, row 0 and class 2 would land on index 0 * 2 + 2, the -7 of the next row,
  // and A would come out as 558.
  EXPECT_EQ(run[4].x_advance, 565);  // class 2 is not below the count of 2
}

TEST(GposTest, SingleAdjustmentValueFormats) {
  struct Case {
    std::uint16_t format;
    std::vector<std::int16_t> values;  // as written, device words included
    gpos::ValueRecord expected;
  };
  const Case cases[] = {
      {0x000F, {5, 6, 7, 8}, {5, 6, 7, 8}},
      {0x0015, {5, 7, 99}, {5, 0, 7, 0}},  // bit 4 skips a device offset
  };
  for (const Case& c : cases) {
    Be b;
    for (auto v : c.values) b.i16(v);
    Reader r(b.bytes);
    auto v = gpos::ValueRecord::read(r, c.format);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->x_placement, c.expected.x_placement);
    EXPECT_EQ(v->y_placement, c.expected.y_placement);
    EXPECT_EQ(v->x_advance, c.expected.x_advance);
    EXPECT_EQ(v->y_advance, c.expected.y_advance);
    // The whole record must be consumed, skipped device words included, because the next field
    // starts right after it. Format 0x0015 has three bits set, so 6 bytes.
    EXPECT_EQ(r.position(), b.size());
    // One byte short must fail as a whole rather than return a partly filled record.
    Reader short_reader(Bytes(b.bytes).first(b.size() - 1));
    EXPECT_FALSE(gpos::ValueRecord::read(short_reader, c.format).has_value());
  }
  Offsets s;
  s.b.u16(1);
  s.off16(coverage1({'a'}));
  // Format 1 shares a single value record among all covered glyphs. The last word is the device
  // offset for bit 4, here null.
  s.b.u16(0x001F).i16(5).i16(6).i16(7).i16(8).u16(0);
  auto font = gpos_font({{{"kern", {0}}}, {{1, 0, {s.finish()}}}});
  auto run = font.expect_like_harfbuzz(U"ab");
  EXPECT_EQ(run[0].x_offset, 5);
  EXPECT_EQ(run[0].y_offset, 6);
  EXPECT_EQ(run[0].x_advance, 597 + 7);
}

TEST(GposTest, MarksOnBasesLigaturesAndMarks) {
  std::vector<MarkSpec> marks = {{kMark, 0, 50, 10}, {kMark + 1, 0, 40, 20}};
  // `kIgnoreMarks` on the ligature lookup lets f f i join even with marks in between. Those marks
  // survive the substitution and are then placed by the component they followed.
  GposSpec spec{
      {{"mark", {0, 1}}, {"mkmk", {2}}},
      {{4,
        0,
        {mark_attachment(marks, {'a', 'x', 'y', 'z'},
                         {{{{300, 700}}}, {{{100, 600}}}, {{{200, 600}}}, {{{300, 600}}}}, 1)}},
       {5,
        0,
        {mark_to_ligature(marks, {300}, {{{{{100, 700}}}, {{{200, 710}}}, {{{300, 720}}}}}, 1)}},
       {6, 0, {mark_attachment(marks, {kMark, kMark + 1}, {{{{60, 900}}}, {{{70, 950}}}}, 1)}}},
      {{"liga", {0}}, {"ccmp", {1}}},
      {{4, kIgnoreMarks, {ligature_ffi()}}, {2, 0, {[] {
                                               // One glyph w becomes x y z. Their anchors in the
                                               // mark lookup differ in x (100, 200, 300), so the
                                               // resulting offset shows which of the three the mark
                                               // was attached to.
                                               Offsets s;
                                               s.b.u16(1);
                                               s.off16(coverage1({'w'}));
                                               s.b.u16(1);
                                               Be seq;
                                               seq.u16(3).u16('x').u16('y').u16('z');
                                               s.off16(seq.bytes);
                                               return s.finish();
                                             }()}}}};
  auto font = gpos_font(spec);
  font.expect_like_harfbuzz(U"a\u0300\u0301");   // base, then a mark on the mark
  font.expect_like_harfbuzz(U"a\u0300b\u0300");  // marks propagate over earlier glyphs
  // Component 2 of three uses row 1; a mark after the ligature uses the last row.
  font.expect_like_harfbuzz(U"ff\u0300i\u0301");
  // Marks on different components do not attach to each other.
  font.expect_like_harfbuzz(U"f\u0300f\u0301i");
  // After a multiple substitution a mark goes on the first glyph of the sequence.
  auto run = font.expect_like_harfbuzz(U"w\u0300");
  // Three glyphs from w plus the mark; the check also guards the index below.
  ASSERT_EQ(run.size(), 4u);
  // Anchor x 100 minus mark x 50 gives 50. The mark's pen position lies after x, y and z, so their
  // advances 620, 621 and 622 are taken back: 50 - 1863 = -1813.
  EXPECT_EQ(run[3].x_offset, 100 - 50 - (500 + 'x') - (500 + 'y') - (500 + 'z'));
}

TEST(GposTest, CursiveAttachmentAndChainReversal) {
  std::vector<CursiveSpec> glyphs = {{'a', Point{10, 20}, Point{500, 60}},
                                     {'b', Point{30, 40}, Point{550, 80}},
                                     {'c', Point{20, 10}, Point{520, 30}}};
  for (bool rtl : {false, true}) {
    // Flag 1 makes the last glyph of the chain keep the baseline instead of the first. With flag
    // 0, b rises by 60 - 40 = 20 and c by a further 80 - 10 = 70, to 90; with flag 1, b drops by
    // 70 and a by 90.
    for (std::uint16_t flag : {0, 1}) {
      auto font = gpos_font({{{"curs", {0}}}, {{3, flag, {cursive(glyphs)}}}});
      font.expect_like_harfbuzz(U"abc", {}, rtl);
    }
  }
  // A second lookup with the other flag re-hangs the chain the first one built.
  auto font =
      gpos_font({{{"curs", {0, 1}}}, {{3, 0, {cursive(glyphs)}}, {3, 1, {cursive(glyphs)}}}});
  font.expect_like_harfbuzz(U"abc");
  font.expect_like_harfbuzz(U"abc", {}, true);
}

TEST(GposTest, MalformedSubtableFallsThroughToTheNext) {
  std::vector<std::uint8_t> broken = {0, 1, 0xFF, 0, 0, 4, 0, 0, 0, 0};  // coverage past the end
  // The unreadable subtable counts as no match, so the lookup goes on to the second one, which
  // kerns A to 485.
  auto font = gpos_font({{{"kern", {0}}}, {{2, 0, {broken, pair1({{'A', 'V', -80, 0}}, false)}}}});
  EXPECT_EQ(font.expect_like_harfbuzz(U"AV")[0].x_advance, 565 - 80);
}

std::vector<std::uint8_t> kern_av(std::int16_t value) {
  return kern_table({{0x0001, {{'A', 'V', value}}}});
}

TEST(LegacyKerningTest, WholeValueOnTheLeftGlyph) {
  // With no GPOS table in the font, the kern table is the only source of kerning.
  auto font = SyntheticFont::make({}, kern_av(-80));
  auto ltr = font.shape(U"AV");
  EXPECT_EQ(ltr[0].x_advance, 565 - 80);
  EXPECT_EQ(ltr[1].x_advance, 586);
  // A line break before V would take away the kerning on A, so the text cannot be cut there
  // without shaping again.
  EXPECT_TRUE(ltr[1].unsafe_to_break);
  // Right to left the pair is looked up as (V, A): no value here.
  auto rtl = font.shape(U"AV", {}, true);
  // Results are in visual order, so index 0 is the leftmost glyph, here V.
  EXPECT_EQ(rtl[0].x_advance, 586);
  EXPECT_EQ(rtl[1].x_advance, 565);
  auto va = font.shape(U"VA", {}, true);  // visual A V
  EXPECT_EQ(va[0].glyph, 'A');
  // The value goes on the visually left glyph, although A comes second in the text.
  EXPECT_EQ(va[0].x_advance, 565 - 80);
  // A mark between the letters does not break the pair.
  auto marked = font.shape(U"A\u0300V");
  EXPECT_EQ(marked[0].x_advance, 565 - 80);
  // "kern" off: nothing.
  EXPECT_EQ(font.shape(U"AV", {{Tag("kern"), 0}})[0].x_advance, 565);
}

TEST(LegacyKerningTest, GposKernSilencesTheKernTable) {
  auto font =
      gpos_font({{{"kern", {0}}}, {{2, 0, {pair1({{'A', 'V', -30, 0}}, false)}}}}, kern_av(-80));
  // The two sources use different values so the result tells them apart: -30 gives 535, the kern
  // table alone would give 485, and both together 455.
  EXPECT_EQ(font.expect_like_harfbuzz(U"AV")[0].x_advance, 565 - 30);
  // Switching the feature off must not bring the kern table back, so A keeps its full 565.
  EXPECT_EQ(font.expect_like_harfbuzz(U"AV", {{Tag("kern"), 0}})[0].x_advance, 565);
}

}  // namespace
}  // namespace tovu_text::opentype::layout

namespace tovu_text::opentype::layout {
namespace {

TEST(GposTest, TruncatedSubtablesAreReadSafely) {
  std::vector<MarkSpec> marks = {{kMark, 0, 50, 10}};
  Offsets single;
  single.b.u16(1);
  single.off16(coverage1({'a'}));
  single.b.u16(0x0005).i16(5).i16(7);
  Offsets ext;
  // An extension subtable: format 1, the wrapped lookup type 2, then a 32-bit offset to the pair
  // subtable. It must behave as that pair subtable does.
  ext.b.u16(1).u16(2);
  ext.off32(pair1({{'A', 'V', -80, 0}}, false));
  const SubtableCase cases[] = {
      {1, single.finish(), {'a'}, 0},
      {2, pair1({{'A', 'V', -80, 10}}, true), {'A', 'V'}, 0},
      {3,
       cursive({{'a', Point{1, 2}, Point{3, 4}}, {'b', Point{5, 6}, Point{7, 8}}}),
       {'a', 'b'},
       1},
      {4, mark_attachment(marks, {'a'}, {{{{300, 700}}}}, 1), {'a', kMark}, 1},
      {5, mark_to_ligature(marks, {300}, {{{{{100, 700}}}, {{{200, 710}}}}}, 1), {300, kMark}, 1},
      {6, mark_attachment(marks, {kMark + 1}, {{{{60, 900}}}}, 1), {kMark + 1, kMark}, 1},
      {9, ext.finish(), {'A', 'V'}, 0},
  };
  const auto gdef_bytes = synthetic_gdef();
  const auto gdef = *Gdef::parse(gdef_bytes);
  for (const SubtableCase& c : cases) {
    SCOPED_TRACE(c.type);
    // The bound is inclusive, so the last round uses the complete subtable and the first an empty
    // one.
    for (std::size_t len = 0; len <= c.subtable.size(); ++len) {
      // A copy, not a view of the full subtable, so the bytes after the cut are really absent for
      // the reader.
      std::vector<std::uint8_t> cut(c.subtable.begin(), c.subtable.begin() + len);
      const auto table_bytes = layout_table({{"DFLT"}}, {}, {});
      const auto table = *LayoutTable::parse(table_bytes);
      // Applying a subtable changes positions, so each length starts from a fresh buffer.
      GlyphBuffer buffer = positioned(c.glyphs, gdef);
      ApplyContext ctx(GlyphTableKind::Gpos, table, &gdef, buffer, false, 100);
      ctx.position = c.at;
      auto r = gpos::apply_subtable(c.type, cut, ctx);
      // Only the full subtable has to apply. A shorter one may or may not, depending on whether
      // the lost bytes were needed, so its result is left unchecked.
      if (len == c.subtable.size()) {
        EXPECT_EQ(r, true);
      }
    }
  }
}

// The mark attachments read from what the plan resolved against the same subtables read from
// their bytes: whole, and with each byte damaged in turn.
TEST(GposTest, ResolvedAttachmentsApplyAsTheirBytes) {
  const std::vector<MarkSpec> marks = {{kMark, 0, 50, 10}, {kMark + 1, 1, 20, 30}};
  // `half` has no anchor for mark class 1, which puts a null offset into the matrices.
  const Row full = {Point{300, 700}, Point{310, 720}}, half = {Point{330, 740}, std::nullopt};
  // In the second case the search from index 2 has to step back over the other mark to reach b.
  // Class 0 in row `full` then gives anchor (300, 700).
  const SubtableCase cases[] = {
      {4, mark_attachment(marks, {'a', 'b'}, {full, half}, 2), {'a', kMark}, 1},
      {4, mark_attachment(marks, {'a', 'b'}, {half, full}, 2), {'b', kMark + 1, kMark}, 2},
      {5, mark_to_ligature(marks, {300}, {{full, half}}, 2), {300, kMark}, 1},
      {6, mark_attachment(marks, {kMark + 2}, {full}, 2), {kMark + 2, kMark + 1}, 1},
  };
  const auto gdef_bytes = synthetic_gdef();
  const auto gdef = *Gdef::parse(gdef_bytes);
  const auto table_bytes = layout_table({{"DFLT"}}, {}, {});
  const auto table = *LayoutTable::parse(table_bytes);
  // Comparing the optional keeps "no result" distinct from "did not apply", and comparing all
  // positions catches a change to the wrong glyph.
  struct Outcome {
    std::optional<bool> applied;
    std::vector<GlyphPosition> positions;
    bool operator==(const Outcome&) const = default;
  };
  auto apply = [&](const SubtableCase& c, Bytes subtable, const ResolvedTables* resolved) {
    GlyphBuffer buffer = positioned(c.glyphs, gdef);
    ApplyContext ctx(GlyphTableKind::Gpos, table, &gdef, buffer, false, 100);
    ctx.position = c.at;
    // With null the applier has only the subtable bytes to read; that run is the reference for the
    // resolved one.
    ctx.resolved = resolved;
    // Braced initializers are evaluated left to right, so the subtable is applied before the
    // positions are copied. Swapping the members of `Outcome` would record the untouched
    // positions.
    Outcome o{gpos::apply_subtable(c.type, subtable, ctx), buffer.positions};
    return o;
  };
  for (const SubtableCase& c : cases) {
    SCOPED_TRACE(c.type);
    // Counts the rounds that really had a resolved matrix. Without it the comparison could pass
    // with both sides reading the bytes.
    std::size_t resolved_matrices = 0;
    // At `at` equal to the size nothing is overwritten, which is the undamaged case.
    for (std::size_t at = 0; at <= c.subtable.size(); ++at) {
      // Zero turns offsets and counts null or small, 0xFF pushes them far past the end, and the
      // small values swap formats, classes and counts for plausible ones.
      for (std::uint8_t value : {0x00, 0x01, 0x02, 0x7F, 0xFF}) {
        std::vector<std::uint8_t> bytes = c.subtable;
        if (at < bytes.size()) bytes[at] = value;
        ResolvedTables tables;
        // Resolved from the damaged bytes, not the original ones, so both runs see the same input.
        // Type 5 has one matrix per ligature instead of a single one, so it passes false.
        tables.attachment = ResolvedAttachment::of(bytes, c.type != 5);
        if (tables.attachment && tables.attachment->matrix) ++resolved_matrices;
        // The unary plus prints the byte as a number instead of a character.
        ASSERT_EQ(apply(c, bytes, &tables), apply(c, bytes, nullptr)) << at << " " << +value;
      }
    }
    // Shows that the intact case attaches at all, so the equality above is not merely two failures
    // agreeing.
    EXPECT_EQ(apply(c, c.subtable, nullptr).applied, true);
    if (c.type != 5) {
      EXPECT_GT(resolved_matrices, 0u);
    }
  }
}

TEST(GposTest, ValueRecordSizeCountsTheLowByteBits) {
  // The counter is wider than the format: a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would not end. As examples, 0x001F has five bits and gives 10 bytes, while 0xFF00 gives 0.
  for (std::uint32_t f = 0; f <= 0xFFFF; ++f) {
    ASSERT_EQ(gpos::value_record_size(static_cast<std::uint16_t>(f)),
              2u * static_cast<std::size_t>(std::popcount(f & 0xFF)))
        << f;
  }
}

}  // namespace
}  // namespace tovu_text::opentype::layout
