/*
 * Builds small fonts in memory, damages or varies them, and checks which ones Font::parse accepts,
 * the error text for the rest, and what a parsed font answers. Many tests start from a FontSpec
 * that font_with lets a lambda edit before building; other files are put together by hand with Be
 * or sfnt, and put_u32 patches single fields afterwards. The bytes then go through parse, and
 * error_of reduces a result to one string to compare. The kerning tests go further and check
 * lookups against worked sums and against a plain search.
 */
#include "tovu_text/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tovu_text/font_inner.h"
#include "tovu_text/tests/opentype/font_builder.h"

namespace tovu_text {
namespace {

using namespace opentype::testing;

std::expected<Font, FontError> parse(std::vector<std::uint8_t> bytes, std::uint32_t face = 0) {
  return Font::parse(
      FontData::from_shared(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))),
      face);
}

// Success becomes the text "parsed", so a font that is wrongly accepted shows up as an ordinary
// string mismatch.
std::string error_of(std::vector<std::uint8_t> bytes, std::uint32_t face = 0) {
  auto f = parse(std::move(bytes), face);
  return f ? "parsed" : f.error().message();
}

// The edit has to take the spec by reference; a lambda taking it by value would change a copy and
// the defaults would be built.
template <class Edit>
std::vector<std::uint8_t> font_with(Edit edit) {
  FontSpec spec;
  edit(spec);
  return spec.build();
}

// Patches a big-endian u32 into a file.
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  // The highest byte goes first: i = 0 shifts by 24, i = 3 by 0. There is no bounds check, so at +
  // 3 must lie inside the vector.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(FontParse, RefusesWhatIsNotAUsableFace) {
  auto good = FontSpec{}.build();
  auto ttcf_empty = Be{}.tag("ttcf").u32(0x00010000).u32(0).bytes;
  auto otto = font_with([&](FontSpec& s) { s.version = 0x4F54544F; });
  auto no_glyf = font_with([&](FontSpec& s) { s.drop = {"glyf"}; });
  auto short_post = font_with([&](FontSpec& s) { s.post = std::vector<std::uint8_t>(10); });
  auto bad_magic = good;
  put_u32(bad_magic, 0, 0x12345678);

  // Two records with the same tag: the second is blamed.
  auto twice = sfnt({{"head", head_table()}, {"maxp", maxp_table(1)}, {"head", head_table()}});
  // hhea placed inside head: the one that starts later is blamed.
  auto overlap = sfnt({{"head", head_table()}, {"hhea", hhea_table(1, 1, 1, 1)}});
  // The header takes 12 bytes and a record 16, with the offset 8 bytes into it, so the field of
  // hhea is at 36. The two-record directory ends at 44, and the new offset is 52.
  put_u32(overlap, 12 + 16 + 8, 12 + 32 + 8);

  // The truncated directory keeps 40 bytes: the 12-byte header, one whole record and 12 of the 16
  // bytes of the second.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t face;
    std::string message;
  } cases[] = {
      {"three bytes", {0, 1, 0}, 0, "not a TrueType or OpenType font"},
      {"unknown magic", bad_magic, 0, "not a TrueType or OpenType font"},
      {"face 1 of a single face", good, 1, "face index 1 out of range for a collection of 1 faces"},
      {"empty collection", ttcf_empty, 0, "table ttcf is malformed: collection holds no fonts"},
      {"duplicate tag", twice, 0, "table head is malformed: table appears twice in the directory"},
      {"overlap", overlap, 0, "table hhea is malformed: table overlaps another table"},
      {"OTTO without CFF table", otto, 0, "CFF outlines are not supported yet"},
      {"no glyf", no_glyf, 0, "missing required table glyf"},
      {"post of 10 bytes", short_post, 0, "table post is truncated"},
      {"truncated directory", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), 0,
       "table sfnt is truncated"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes, c.face), c.message) << c.name;
}

TEST(FontParse, EmptyTableInsideAnotherIsAccepted) {
  auto bytes = font_with([&](FontSpec& s) { s.extra = {{"DSIG", {}}}; });
  // Point the empty table into the middle of the first table.
  std::size_t count = (bytes[4] << 8) | bytes[5];
  std::size_t rec = 12 + 16 * (count - 1);
  // The patch below relies on the builder writing the extra table's record last. Stop if another
  // record is there, or the wrong table would be moved.
  ASSERT_EQ(bytes[rec], 'D');
  // The directory ends at 12 + 16 * count, so the table now starts two bytes past it. Having no
  // length, it covers no byte of the table around it.
  put_u32(bytes, rec + 8, 12 + 16 * count + 2);
  auto font = parse(bytes);
  // The message is evaluated only when the check fails, which matters because error() must not be
  // called on a result that holds a font.
  EXPECT_TRUE(font) << font.error().message();
}

TEST(FontParse, OptionalTablesMayBeMissing) {
  auto font = parse(FontSpec{}.build());
  ASSERT_TRUE(font) << font.error().message();
  EXPECT_FALSE(font->inner().os2);
  EXPECT_FALSE(font->inner().post);
  EXPECT_FALSE(font->inner().kern);
  EXPECT_EQ(font->legacy_kerning(1, 1), 0);
  EXPECT_EQ(font->glyph_for_char(U'A'), GlyphId{1});
  EXPECT_EQ(font->advance_width(1), 501);
  EXPECT_EQ(font->advance_width(2), 0);  // beyond the glyph count
  EXPECT_EQ(font->names().family, "Test");
  EXPECT_TRUE(font->table(Tag("glyf")).has_value());
  EXPECT_FALSE(font->table(Tag("GSUB")).has_value());
}

TEST(FontParse, CollectionFaces) {
  auto face = FontSpec{}.build();
  // A collection of two faces that share one font's tables: offsets inside the face are
  // absolute, so shift every table record by the collection header.
  Be ttc;
  // Tag, version, count and two face offsets of 4 bytes each make a header of 20 bytes, so both
  // faces start right behind it.
  ttc.tag("ttcf").u32(0x00010000).u32(2).u32(20).u32(20);
  std::size_t shift = 20;
  std::vector<std::uint8_t> moved = face;
  std::size_t count = (moved[4] << 8) | moved[5];
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 12 + 16 * i + 8;
    std::uint32_t off =
        (moved[at] << 24) | (moved[at + 1] << 16) | (moved[at + 2] << 8) | moved[at + 3];
    put_u32(moved, at, off + shift);
  }
  ttc.raw(moved);
  auto font = parse(ttc.bytes, 1);
  ASSERT_TRUE(font) << font.error().message();
  EXPECT_EQ(font->inner().face_index, 1u);
  EXPECT_EQ(font->glyph_for_char(U'A'), GlyphId{1});
  EXPECT_EQ(error_of(ttc.bytes, 2), "face index 2 out of range for a collection of 2 faces");
}

TEST(FontParse, IdsAreUniqueAndOnlySuccessTakesOne) {
  auto a = parse(FontSpec{}.build());
  // This failure sits between two good parses, so b's id being a's plus one shows that it used
  // none up.
  ASSERT_FALSE(parse({0, 0, 0}));
  auto b = parse(FontSpec{}.build());
  ASSERT_TRUE(a && b);
  EXPECT_GE(a->id(), 1u);
  EXPECT_EQ(b->id(), a->id() + 1);
  Font copy = *a;
  EXPECT_EQ(copy, *a);
  // Both fonts come from the same default spec and still differ: a copy equals its source, a
  // second parse does not.
  EXPECT_NE(*a, *b);
}

TEST(FontError, DisplayTexts) {
  // The bytes are 0x41, 0x00, 0x42 and 0x09; the two that cannot be printed come out as dots.
  Tag odd = Tag::from_u32(0x41004209);
  EXPECT_EQ(odd.to_string(), "A.B.");
  EXPECT_EQ(FontError::truncated(odd).message(), "table A.B. is truncated");
  EXPECT_EQ(FontError::missing_table(Tag("cmap")).message(), "missing required table cmap");
  EXPECT_LT(Tag("GPOS"), Tag("GSUB"));
  EXPECT_LT(Tag("OS/2"), Tag("cmap"));  // upper case sorts first, byte by byte
}

TEST(LegacyKerning, AddsSaturatesAndOverrides) {
  std::vector<KernPair> pairs = {{1, 1, 30000}, {1, 2, -5}};
  auto additive = parse(font_with([&](FontSpec& s) {
    s.glyphs = {{}, {}, {}};
    s.kern = kern_table({{1, pairs}, {1, pairs}});
  }));
  ASSERT_TRUE(additive) << additive.error().message();
  // Two subtables of 30000 make 60000, which is held at the largest signed 16-bit value instead of
  // wrapping round.
  EXPECT_EQ(additive->legacy_kerning(1, 1), 32767);
  EXPECT_EQ(additive->legacy_kerning(1, 2), -10);
  EXPECT_EQ(additive->legacy_kerning(2, 1), 0);

  // Coverage 0x09: horizontal with override; 0x03 (minimum) and 0x05 (cross-stream) are left out.
  auto override = parse(font_with([&](FontSpec& s) {
    s.glyphs = {{}, {}, {}};
    s.kern =
        kern_table({{1, pairs}, {0x09, {{1, 2, 7}}}, {0x03, {{1, 2, 100}}}, {0x05, {{1, 2, 100}}}});
  }));
  ASSERT_TRUE(override) << override.error().message();
  // The first subtable gives -5 and the override replaces it with 7. If either of the last two
  // counted, its 100 would show here.
  EXPECT_EQ(override->legacy_kerning(1, 2), 7);

  // A kern table that starts with 1 instead of 0 does not fail the font; it is kept with no
  // subtables.
  auto version1 = Be{}.u16(1).u16(1).zeros(20).bytes;
  auto v1 = parse(font_with([&](FontSpec& s) { s.kern = version1; }));
  ASSERT_TRUE(v1) << v1.error().message();
  EXPECT_TRUE(v1->inner().kern->subtables.empty());

  // A subtable header is three 16-bit fields, 6 bytes, so a stated length of 2 cannot even hold
  // it.
  auto short_header = Be{}.u16(0).u16(2).u16(0).u16(2).u16(0x0100).bytes;  // format 1, length 2
  EXPECT_EQ(error_of(font_with([&](FontSpec& s) { s.kern = short_header; })),
            "table kern is malformed: subtable length is shorter than its header");
  // The length of 14 covers just the headers, while the count promises 100 pairs of 6 bytes that
  // are not there.
  auto past_end = Be{}.u16(0).u16(1).u16(0).u16(14).u16(1).u16(100).zeros(6).bytes;
  EXPECT_EQ(error_of(font_with([&](FontSpec& s) { s.kern = past_end; })),
            "table kern is truncated");
}

// The left-glyph index answers as the search of the whole array does: sorted tables (with
// repeated pairs and gaps in the left glyphs) take the index, shuffled ones keep the search.
TEST(LegacyKerning, IndexedLookupMatchesTheWholeSearch) {
  std::mt19937 rng(82);
  for (int round = 0; round < 60; ++round) {
    const int order = round % 3;  // 0 sorted, 1 sorted with repeats, 2 shuffled
    std::vector<std::pair<std::uint16_t, std::vector<KernPair>>> subtables;
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int t = 0; t < count; ++t) {
      std::vector<KernPair> pairs;
      const int n = static_cast<int>(rng() % 80);
      for (int i = 0; i < n; ++i) {
        // Glyphs stay within 0 to 39 and values within -20000 to 20000, so the sum of two
        // subtables can pass the 16-bit limit.
        pairs.push_back({static_cast<std::uint16_t>(rng() % 40),
                         static_cast<std::uint16_t>(rng() % 40),
                         static_cast<std::int16_t>(static_cast<int>(rng() % 40001) - 20000)});
        if (order == 1 && rng() % 4 == 0) pairs.push_back(pairs.back());
      }
      // Left glyph in the high half, right in the low: the pair 1, 2 gives 0x00010002, so sorting
      // groups pairs by left glyph.
      auto key = [](const KernPair& p) { return (std::uint32_t{p.left} << 16) | p.right; };
      if (order == 2) {
        std::shuffle(pairs.begin(), pairs.end(), rng);
      } else {
        // Repeats may carry different values, and the stable sort keeps them in the order they
        // were drawn.
        std::stable_sort(pairs.begin(), pairs.end(),
                         [&](const KernPair& a, const KernPair& b) { return key(a) < key(b); });
      }
      if (order == 0) {
        pairs.erase(
            std::unique(pairs.begin(), pairs.end(),
                        [&](const KernPair& a, const KernPair& b) { return key(a) == key(b); }),
            pairs.end());
      }
      subtables.push_back({rng() % 2 ? 0x01 : 0x09, pairs});
    }
    auto font = parse(font_with([&](FontSpec& s) {
      s.glyphs.assign(50, {});
      s.kern = kern_table(subtables);
    }));
    ASSERT_TRUE(font) << font.error().message();
    const opentype::Kern& kern = *font->inner().kern;
    for (const auto& sub : kern.subtables) {
      // Shuffled rounds are not checked, since a short list can come out sorted by chance. Empty
      // subtables are skipped too, as n may be 0.
      if (order != 2 && sub.pair_count > 0) {
        EXPECT_FALSE(sub.first_pair_of_left.empty());
      }
    }
    // Going up to 44 also asks for glyphs 40 to 44, which no pair names, so misses are compared as
    // well.
    for (GlyphId left = 0; left < 45; ++left) {
      for (GlyphId right = 0; right < 45; ++right) {
        ASSERT_EQ(kern.pair_value(font->bytes(), left, right),
                  kern.pair_value_plain(font->bytes(), left, right))
            << "round " << round << " pair " << left << " " << right;
      }
    }
  }
}

}  // namespace
}  // namespace tovu_text
