/*
 * Checks the readers of the small font tables, the character maps, the names and the derived
 * metrics against tables built byte by byte in memory. Most tests build a table, parse it, and
 * compare either the values or the exact error text, so a reworded message fails here too. The
 * character map tests also play independent lookups against each other: block search against whole
 * search, and the paged copy against the map it was read from. One test runs over real bundled
 * fonts instead of built tables.
 */
#include <gtest/gtest.h>

#include <random>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/font_inner.h"
#include "tovu_text/font_metrics.h"
#include "tovu_text/opentype/cmap.h"
#include "tovu_text/opentype/head.h"
#include "tovu_text/opentype/hhea.h"
#include "tovu_text/opentype/mac_roman.h"
#include "tovu_text/opentype/maxp.h"
#include "tovu_text/opentype/name.h"
#include "tovu_text/opentype/os2.h"
#include "tovu_text/tests/opentype/font_builder.h"

namespace tovu_text::opentype {
namespace {

using namespace testing;

// Folds success and failure into one string, so a single comparison covers both; the parsed value
// itself is dropped and needs its own check.
template <class T>
std::string outcome(const std::expected<T, FontError>& r) {
  return r ? "ok" : r.error().message();
}

// Limits are tested on both sides: 15 and 16385 units per em fail while 16 and 16384 pass.
TEST(SmallTables, HeadMaxpAndOs2Limits) {
  auto head = [](std::uint16_t upem, std::int16_t loc) {
    return Head::parse(head_table(upem, loc));
  };
  EXPECT_EQ(outcome(head(15, 0)), "table head is malformed: units per em is outside 16 to 16384");
  EXPECT_EQ(outcome(head(16385, 0)),
            "table head is malformed: units per em is outside 16 to 16384");
  EXPECT_EQ(outcome(head(16, 0)), "ok");
  EXPECT_EQ(outcome(head(16384, 1)), "ok");
  // Both fields are bad here, and the message names the loc format, so that field has to be
  // checked before units per em.
  EXPECT_EQ(outcome(head(0, 2)), "table head is malformed: index to loc format is neither 0 nor 1");
  // The loc format takes bytes 50 and 51, so 51 bytes cut it in half.
  EXPECT_EQ(outcome(Head::parse(std::vector<std::uint8_t>(51))), "table head is truncated");
  // The style value 3 sets bit 0, bold, and bit 1, italic.
  auto parsed = Head::parse(head_table(1000, 1, 3));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->bold && parsed->italic);
  EXPECT_EQ(parsed->x_min, -10);
  EXPECT_EQ(parsed->y_max, 800);

  EXPECT_EQ(outcome(Maxp::parse(maxp_table(3))), "ok");  // version 0.5, 6 bytes
  // The same six bytes that suffice for version 0.5 are too short for version 1.0, which carries
  // further fields after the glyph count.
  auto v1 = Be{}.u32(0x00010000).u16(3).bytes;
  EXPECT_EQ(outcome(Maxp::parse(v1)), "table maxp is truncated");
  auto v2 = Be{}.u32(0x00020000).u16(3).bytes;
  EXPECT_EQ(outcome(Maxp::parse(v2)), "table maxp is malformed: unknown version");
  EXPECT_EQ(outcome(Maxp::parse(maxp_table(0))), "table maxp is malformed: glyph count is zero");

  // The length needed depends on the version: version 0 passes with 78 bytes, while version 1
  // fails with 80 because its two code page fields end at byte 86.
  Os2Values os2;
  os2.version = 1;
  os2.length = 80;
  EXPECT_EQ(outcome(Os2::parse(os2_table(os2))), "table OS/2 is truncated");
  os2.version = 0;
  os2.length = 78;
  EXPECT_EQ(outcome(Os2::parse(os2_table(os2))), "ok");
  os2.version = 2;
  os2.length = 96;
  os2.x_height = -5;
  os2.cap_height = 700;
  // 0x0281 is bit 9 (oblique), bit 7 (use typo metrics) and bit 0 (italic).
  os2.fs_selection = 0x0281;
  auto v = Os2::parse(os2_table(os2));
  ASSERT_TRUE(v);
  // The stored -5 is not a usable height, so it reads as absent rather than as a negative number.
  EXPECT_FALSE(v->x_height);
  EXPECT_EQ(v->cap_height, std::optional<std::int16_t>(700));
  EXPECT_TRUE(v->italic && v->oblique && v->use_typo_metrics);
}

// Parses a cmap table placed at the start of the data.
std::expected<Cmap, FontError> cmap_of(const std::vector<std::uint8_t>& table,
                                       std::uint16_t glyphs = 100) {
  return Cmap::parse(table, 0, table.size(), glyphs);
}

// Each map gives 'A' a different glyph, so the glyph found tells which subtable was chosen. A
// malformed preferred subtable gives way to a usable one, and its own error surfaces only when
// nothing else is left.
TEST(Cmap, ChoosesTheBestSubtable) {
  auto f4 = cmap_format4({{U'A', 4}});
  auto f12 = cmap_format12({{U'A', 12}});
  auto other4 = cmap_format4({{U'A', 5}});
  auto odd = f4;
  odd[7] = 3;  // segCountX2 odd

  struct Case {
    const char* name;
    std::vector<CmapEntry> entries;
    std::string expected;  // glyph of 'A', or the error
  } cases[] = {
      {"format 12 beats format 4", {{3, 1, f4}, {0, 3, f12}}, "12"},
      {"Windows BMP beats Unicode platform", {{0, 3, other4}, {3, 1, f4}}, "4"},
      {"Mac Roman alone",
       {{1, 0, std::vector<std::uint8_t>(262)}},
       "table cmap is malformed: no Unicode subtable in format 0, 4, 6, or 12"},
      {"odd segment count falls back", {{3, 1, odd}, {0, 3, other4}}, "5"},
      {"odd segment count alone",
       {{3, 1, odd}},
       "table cmap is malformed: format 4 segment count is odd"},
  };
  for (const Case& c : cases) {
    auto table = cmap_table(c.entries);
    auto cmap = cmap_of(table);
    // A character without a glyph would show as "0", which no case expects.
    std::string got = cmap ? std::to_string(cmap->glyph_for_char(table, U'A').value_or(0))
                           : cmap.error().message();
    EXPECT_EQ(got, c.expected) << c.name;
  }
  EXPECT_EQ(outcome(cmap_of(std::vector<std::uint8_t>{0, 0})), "table cmap is truncated");
}

// Besides plain hits, the cases cover the ways a lookup must come back empty: a code outside the
// format's range, a stored glyph 0, and a glyph id the font does not have. U+0141 is there because
// its low byte is 'A', so cutting the code to a byte would wrongly find glyph 7.
TEST(Cmap, LookupsOfEachFormat) {
  std::vector<std::uint8_t> f0(262);
  f0[1] = 0;
  f0[2] = 1;
  f0[1] = 0;
  // The glyph bytes follow a 6-byte header, one for each code, so 'A' (65) sits at offset 71.
  f0[6 + 'A'] = 7;
  Be f6;
  // Three entries from U+03B1: glyph 9, glyph 0, which means none, and glyph 11. U+03B4 is the
  // first code past them.
  f6.u16(6).u16(16).u16(0).u16(0x3B1).u16(3).u16(9).u16(0).u16(11);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> subtable;
    char32_t c;
    // Valid ids run from 0 to one below this count, so with 100 glyphs an entry naming glyph 100
    // reads as no glyph.
    std::uint16_t glyphs;
    std::optional<GlyphId> expected;
  } cases[] = {
      {"format 0", f0, U'A', 100, 7},
      {"format 0 beyond a byte", f0, 0x100 + U'A', 100, std::nullopt},
      {"format 4 beyond the BMP", cmap_format4({{U'A', 4}}), 0x1F600, 100, std::nullopt},
      {"format 4 below a segment", cmap_format4({{U'B', 4}}), U'A', 100, std::nullopt},
      {"format 6", f6.bytes, 0x3B1, 100, 9},
      {"format 6 zero entry", f6.bytes, 0x3B2, 100, std::nullopt},
      {"format 6 past the entries", f6.bytes, 0x3B4, 100, std::nullopt},
      {"format 12 astral", cmap_format12({{0x1F600, 42}}), 0x1F600, 100, 42},
      {"glyph equal to the count", cmap_format12({{U'A', 100}}), U'A', 100, std::nullopt},
  };
  for (const Case& c : cases) {
    auto table = cmap_table({{3, 10, c.subtable}});
    auto cmap = cmap_of(table, c.glyphs);
    ASSERT_TRUE(cmap) << c.name << ": " << cmap.error().message();
    EXPECT_EQ(cmap->glyph_for_char(table, c.c), c.expected) << c.name;
    // Read into pages, every format answers the same across the plane.
    const CmapPages pages = CmapPages::of(*cmap, table);
    for (char32_t k = 0; k <= 0xFFFF; ++k) {
      ASSERT_EQ(pages.glyph_for_char(k), cmap->glyph_for_char(table, k)) << c.name << " " << std::uint32_t(k);
    }
  }
}

TEST(Cmap, Format4WithGlyphIndexArray) {
  // One segment 'a'..'c' through the glyph index array, with a delta of 1.
  Be s;
  // The fourth word is twice the segment count: 4 for the letters and the closing 0xFFFF segment.
  // The length is left at 0, and the parse must still succeed.
  s.u16(4).u16(0).u16(0).u16(4).u16(0).u16(0).u16(0);
  s.u16('c').u16(0xFFFF).u16(0).u16('a').u16(0xFFFF).u16(1).u16(1);
  s.u16(4).u16(0);           // idRangeOffset: from the first word to the array
  // The delta is added to what the array holds, giving 10 + 1 = 11 and 20 + 1 = 21. A stored 0
  // stays "no glyph" and must not become glyph 1.
  s.u16(10).u16(0).u16(20);  // glyphs of a, b (0: none), c
  auto table = cmap_table({{3, 1, s.bytes}});
  auto cmap = cmap_of(table);
  ASSERT_TRUE(cmap) << cmap.error().message();
  EXPECT_EQ(cmap->glyph_for_char(table, U'a'), GlyphId{11});
  EXPECT_EQ(cmap->glyph_for_char(table, U'b'), std::nullopt);
  EXPECT_EQ(cmap->glyph_for_char(table, U'c'), GlyphId{21});
}

// Random segment lists of both searchable formats, ascending or not: the search narrowed by
// blocks finds what the search of the whole array finds, for characters at block edges, inside
// segments and anywhere; and the map read into pages answers as the search for every character
// of the plane.
TEST(Cmap, BlockSearchMatchesWholeSearch) {
  // A fixed seed repeats the same lists on each run, so a failing round number can be reproduced.
  std::mt19937 rng(82);
  for (int round = 0; round < 60; ++round) {
    const bool format12 = round % 2 == 1;
    const bool shuffled = round % 5 == 4;
    // Format 4 lists stop at 0xFFFE, leaving 0xFFFF to the closing segment; format 12 lists may
    // run on past the first plane.
    const std::uint32_t limit = format12 ? 0x30000 : 0xFFFF;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segs;
    std::uint32_t at = rng() % 200;
    const int n = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < n && at < limit; ++i) {
      // Mostly segments of one to three characters, with about a quarter drawn from lengths up to
      // 300, so blocks cover very uneven spans.
      const std::uint32_t len = rng() % 4 == 0 ? rng() % 300 : rng() % 3;
      const std::uint32_t end = std::min(at + len, limit - 1);
      segs.push_back({at, end});
      // Starting at least one past the last end keeps the list ascending and free of overlaps; a
      // gap of 0 makes neighbours touch.
      at = end + 1 + (rng() % 3 == 0 ? rng() % 2000 : rng() % 4);
    }
    // Swapping the first and middle segments is enough to break the ascending order that a block
    // index relies on.
    if (shuffled && segs.size() > 2) std::swap(segs[0], segs[segs.size() / 2]);
    Be b;
    const std::uint32_t count = static_cast<std::uint32_t>(segs.size());
    if (format12) {
      b.u16(12).u16(0).u32(16 + 12 * count).u32(0).u32(count);
      for (auto [s0, s1] : segs) b.u32(s0).u32(s1).u32(1 + rng() % 50);
    } else {
      const std::size_t m = segs.size() + 1;
      // The length is 14 header bytes, 2 padding bytes and four 2-byte arrays of m entries, hence
      // 16 + 8 * m.
      b.u16(4).u16(16 + 8 * m).u16(0).u16(2 * m).u16(0).u16(0).u16(0);
      for (auto [s0, s1] : segs) b.u16(s1);
      b.u16(0xFFFF).u16(0);
      for (auto [s0, s1] : segs) b.u16(s0);
      b.u16(0xFFFF);
      for (std::size_t i = 0; i < m; ++i) b.u16(rng() % 50);
      // Zero range offsets mean that the glyph is the character plus the segment's delta, modulo
      // 65536.
      for (std::size_t i = 0; i < m; ++i) b.u16(0);
    }
    auto table = cmap_table({{3, static_cast<std::uint16_t>(format12 ? 10 : 1), b.bytes}});
    auto cmap = cmap_of(table, 60000);
    ASSERT_TRUE(cmap) << cmap.error().message();
    // The block index must exist exactly when the segments ascend; a swapped list has to leave it
    // empty.
    EXPECT_EQ(cmap->block_first.empty(), shuffled && segs.size() > 2) << round;
    std::vector<char32_t> probes;
    for (auto [s0, s1] : segs) {
      // Takes both ends of the segment and the character just outside each. For a segment starting
      // at 0 the subtraction wraps to 0xFFFFFFFF, which serves as a probe far beyond Unicode.
      for (std::uint32_t d : {0u, 1u}) {
        probes.push_back(s0 - d);
        probes.push_back(s1 + d);
      }
    }
    for (char32_t k = 0; k <= 0x10000; k += 64) {
      probes.push_back(k);
      probes.push_back(k - 1);
    }
    // The range runs a little past the limit, so characters behind the last possible segment are
    // tried as well.
    for (int i = 0; i < 2000; ++i) probes.push_back(rng() % (limit + 0x100));
    for (char32_t c : probes) {
      ASSERT_EQ(cmap->glyph_for_char(table, c, Cmap::Search::Blocks),
                cmap->glyph_for_char(table, c, Cmap::Search::Whole))
          << "round " << round << ", U+" << std::hex << std::uint32_t(c);
    }
    const CmapPages pages = CmapPages::of(*cmap, table);
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      ASSERT_TRUE(pages.covers(c));
      ASSERT_EQ(pages.glyph_for_char(c), cmap->glyph_for_char(table, c))
          << "round " << round << ", U+" << std::hex << std::uint32_t(c);
    }
  }
}

// The carried faces' maps read into pages answer as the faces do for every character of the
// plane.
TEST(Cmap, PagesOfTheCarriedFaces) {
  for (const auto& file : collection::font_files()) {
    SCOPED_TRACE(file.name);
    auto font = Font::parse(FontData::from_static(file.bytes), 0);
    ASSERT_TRUE(font.has_value());
    // The map is read against the whole font file here, where the other tests hand it a lone cmap
    // table.
    const CmapPages pages = CmapPages::of(font->inner().cmap, font->bytes());
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
      ASSERT_EQ(pages.glyph_for_char(c), font->glyph_for_char(c)) << std::hex << std::uint32_t(c);
    }
    // Pages stop at the end of the first plane, so a caller must ask covers before relying on them
    // for higher characters.
    EXPECT_FALSE(pages.covers(0x10000));
  }
}

TEST(VariationSelectors, DefaultSpecificAndNone) {
  // Selector FE00: default range U+4E00..U+4E02, specific U+4E05 -> 77.
  Be uvs;
  // The header takes 10 bytes and the one selector record 11, so the default ranges start at 21;
  // they take 8 bytes, which puts the specific mappings at 29.
  uvs.u16(14).u32(0).u32(1).u24(0xFE00).u32(21).u32(29);
  // The last byte counts the characters after the first, so 2 covers U+4E00 to U+4E02 and U+4E03
  // is already outside.
  uvs.u32(1).u24(0x4E00).u8(2);    // default ranges at 21
  uvs.u32(1).u24(0x4E05).u16(77);  // non-default mappings at 29
  uvs.put_u16(2, 0);
  uvs.bytes[4] = static_cast<std::uint8_t>(uvs.size());
  auto table = cmap_table({{3, 1, cmap_format4({{0x4E00, 3}})}, {0, 5, uvs.bytes}});
  auto cmap = cmap_of(table);
  ASSERT_TRUE(cmap && cmap->variation_selectors);
  const auto& vs = *cmap->variation_selectors;
  using VS = VariationSelectors;
  // A default range yields no glyph id of its own; it tells the caller to use the glyph of the
  // ordinary map.
  EXPECT_TRUE(std::holds_alternative<VS::DefaultGlyph>(vs.mapping(table, 0x4E02, 0xFE00)));
  EXPECT_EQ(std::get<GlyphId>(vs.mapping(table, 0x4E05, 0xFE00)), 77);
  EXPECT_TRUE(std::holds_alternative<VS::NoMapping>(vs.mapping(table, 0x4E03, 0xFE00)));
  EXPECT_TRUE(std::holds_alternative<VS::NoMapping>(vs.mapping(table, 0x4E00, 0xFE01)));

  // Selector records that do not fit leave the face without variation support.
  auto cut = uvs.bytes;
  // Byte 9 is the low byte of the record count. Fifty records of 11 bytes need 550 bytes, far more
  // than the subtable has, yet the ordinary map must still parse.
  cut[9] = 50;
  auto table2 = cmap_table({{3, 1, cmap_format4({{0x4E00, 3}})}, {0, 5, cut}});
  auto cmap2 = cmap_of(table2);
  ASSERT_TRUE(cmap2);
  EXPECT_FALSE(cmap2->variation_selectors);
}

TEST(Names, RankingAndDecoding) {
  auto mac = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // Only a Macintosh Japanese family: not considered.
  auto japanese = FontNames::parse(name_table({{1, 1, 11, 1, mac("Gothic")}}));
  ASSERT_TRUE(japanese);
  EXPECT_EQ(japanese->family, "");
  EXPECT_EQ(japanese->subfamily, "Regular");
  EXPECT_FALSE(japanese->full_name);

  // The Windows record wins over the Unicode platform record even though it comes second and is
  // British English.
  auto british = FontNames::parse(
      name_table({{0, 3, 0, 1, utf16(u"Unicode")}, {3, 1, 0x0809, 1, utf16(u"British")}}));
  ASSERT_TRUE(british);
  EXPECT_EQ(british->family, "British");
  // American English beats British for the same name id. Ids 16 and 17, the typographic family and
  // subfamily, rank above 1 and 2 when they hold text, and 17 is taken here from a Mac Roman
  // record, where 0x8E is é.
  auto us = FontNames::parse(name_table({{3, 1, 0x0809, 1, utf16(u"British")},
                                         {3, 1, 1033, 1, utf16(u"American")},
                                         {3, 1, 1033, 16, utf16(u"")},
                                         {1, 0, 0, 17, mac("Caf\x8E")},
                                         {3, 1, 1033, 4, utf16(u"Full")},
                                         {3, 1, 1033, 6, utf16(u"PS")}}));
  ASSERT_TRUE(us);
  EXPECT_EQ(us->family, "American");  // the empty typographic family is skipped
  EXPECT_EQ(us->subfamily, "Café");
  EXPECT_EQ(us->full_name, "Full");
  EXPECT_EQ(us->postscript_name, "PS");

  EXPECT_EQ(outcome(FontNames::parse(std::vector<std::uint8_t>{0, 0, 0, 5, 0})),
            "table name is truncated");
  // The header announces two records of 12 bytes each, but only one follows.
  EXPECT_EQ(outcome(FontNames::parse(Be{}.u16(0).u16(2).u16(30).zeros(12).bytes)),
            "table name is truncated");
}

TEST(Names, Utf16AndMacRoman) {
  // The surrogate pair joins into one character, and the odd byte at the end is dropped without a
  // replacement character.
  EXPECT_EQ(decode_utf16_be(Be{}.u16(0xD83D).u16(0xDE00).u16('x').u8(0x41).bytes), "😀x");
  // Each unpaired surrogate becomes one U+FFFD, and the 'x' after the first must survive rather
  // than be swallowed as its second half.
  EXPECT_EQ(decode_utf16_be(Be{}.u16(0xD83D).u16('x').u16(0xDC00).bytes), "\uFFFDx\uFFFD");
  EXPECT_EQ(decode_mac_roman(Be{}.u8('A').u8(0xDB).u8(0xF0).u8(0xA5).bytes), "A€\uF8FF•");
}

TEST(FontMetrics, FromTables) {
  Hhea hhea{800, -200, 10, 0, 1};
  // Descent comes out positive although the table stores -200. Without stored underline values,
  // position and thickness are derived from the em size.
  auto plain = FontMetrics::from_tables(1000, hhea, std::nullopt, std::nullopt);
  EXPECT_EQ(plain.ascent, 800);
  EXPECT_EQ(plain.descent, 200);
  EXPECT_EQ(plain.line_gap, 10);
  EXPECT_EQ(plain.underline_position, -100);
  EXPECT_EQ(plain.underline_thickness, 50);
  EXPECT_EQ(plain.strikeout_position, 300);
  EXPECT_EQ(plain.strikeout_size, 50);
  EXPECT_FALSE(plain.x_height);

  // At 16 units per em the same proportions give -1.6 and 0.8; the thickness must come out as 1,
  // since 0 would make the line vanish.
  auto tiny = FontMetrics::from_tables(16, hhea, std::nullopt, std::nullopt);
  EXPECT_EQ(tiny.underline_position, -1);
  EXPECT_EQ(tiny.underline_thickness, 1);

  Os2 os2;
  os2.typo_ascender = 700;
  os2.typo_descender = -32768;
  os2.typo_line_gap = 5;
  os2.x_height = 500;
  // Ascent stays at hhea's 800 rather than the typo value 700, because hhea has usable values and
  // the test does not set the typo flag. Stored underline values replace the derived ones.
  auto unflagged = FontMetrics::from_tables(1000, hhea, os2, UnderlineMetrics{-80, 40});
  EXPECT_EQ(unflagged.ascent, 800);
  EXPECT_EQ(unflagged.underline_position, -80);
  EXPECT_EQ(unflagged.underline_thickness, 40);
  EXPECT_EQ(unflagged.strikeout_position, 0);  // as stored, even when 0
  EXPECT_EQ(unflagged.x_height, std::optional<std::int16_t>(500));

  Hhea zero{0, 0, 10, 0, 1};
  // With ascent and descent both 0 in hhea, the typo values step in even without the flag. The
  // line gap moves with them, 5 instead of hhea's 10, and negating -32768 would give 32768, one
  // more than 16 signed bits hold.
  auto typo = FontMetrics::from_tables(1000, zero, os2, std::nullopt);
  EXPECT_EQ(typo.ascent, 700);
  EXPECT_EQ(typo.descent, 32767);  // saturated
  EXPECT_EQ(typo.line_gap, 5);
}

}  // namespace
}  // namespace tovu_text::opentype
