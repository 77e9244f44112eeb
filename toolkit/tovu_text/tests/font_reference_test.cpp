// The font reader checked against FreeType on every carried font: the glyph of every code
// point, every glyph's unhinted outline in font units, the metrics, advances and kerning.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/font_inner.h"
#include "tovu_text/tests/opentype/outline_recorder.h"

namespace tovu_text {
namespace {

using opentype::testing::OutlineRecorder;
using opentype::testing::Segment;

// Contours as cyclic lists of drawing segments: each segment is its kind, control point and
// end point; the start is the previous segment's end. Kept flat and reused from glyph to glyph,
// since allocation dominates this walk under the sanitizers.
struct Contours {
  std::vector<Segment> segments;
  // Contour i runs from starts[i] up to starts[i + 1]: contours of 4 and 3 segments give 0, 4, 7.
  std::vector<std::size_t> starts;  // plus one final entry: the end

  // The last entry is only an end mark, so a lone 0 means no contours, just as an empty list does.
  std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
  std::span<const Segment> operator[](std::size_t i) const {
    return std::span(segments).subspan(starts[i], starts[i + 1] - starts[i]);
  }
};

// Drops zero-length lines (the explicit closing line FreeType emits when the contour already
// ends at its start) and contours that draw nothing.
void normalise(const std::vector<Segment>& segs, Contours& out) {
  out.segments.clear();
  out.starts.clear();
  // sx and sy hold the start of the current contour, px and py the pen position. They are compared
  // exactly, since the tolerance applies only later, in near().
  float sx = 0, sy = 0, px = 0, py = 0;
  // Runs at each move and once at the end. The first call stores the leading 0, and later calls
  // add a boundary only if segments have arrived since the last one. For M L L L Z M Z, with the
  // first contour left open before its Z, the starts are 0 and 4: the second contour drew nothing
  // and vanishes.
  auto flush = [&] {
    if (out.starts.empty()) {
      out.starts.push_back(0);
    } else if (out.starts.back() != out.segments.size()) {
      out.starts.push_back(out.segments.size());
    }
  };
  for (const Segment& s : segs) {
    switch (s.kind) {
      case 'M':
        flush();
        sx = px = s.x;
        sy = py = s.y;
        break;
      case 'Z':
        // Turns the implied closing edge into a real line, to match the explicit one from
        // FreeType. FreeTypeRecorder emits no 'Z', so this branch serves our own outlines.
        if (px != sx || py != sy) out.segments.push_back({'L', 0, 0, sx, sy});
        px = sx;
        py = sy;
        break;
      case 'L':
        if (s.x != px || s.y != py) out.segments.push_back(s);
        px = s.x;
        py = s.y;
        break;
      default:
        // A curve is kept even if it ends where it began, since its control point can still make
        // it draw something.
        out.segments.push_back(s);
        px = s.x;
        py = s.y;
        break;
    }
  }
  flush();
}

// Each coordinate is held to the tolerance separately. Control points count only for 'Q', because
// lines leave them unused.
bool near(const Segment& a, const Segment& b, float tol) {
  if (a.kind != b.kind) return false;
  bool ends = std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
  if (a.kind != 'Q') return ends;
  return ends && std::fabs(a.cx - b.cx) <= tol && std::fabs(a.cy - b.cy) <= tol;
}

// Equal up to where each contour starts: the two readers may start a contour at different
// points of the same loop.
bool same_contour(std::span<const Segment> a, std::span<const Segment> b, float tol) {
  if (a.size() != b.size()) return false;
  // Tries each rotation of b, so P Q R matches R P Q at shift 1. The direction is not reversed, so
  // a loop wound the other way fails. Two empty contours would also fail, but normalise() produces
  // none.
  for (std::size_t shift = 0; shift < b.size(); ++shift) {
    bool all = true;
    for (std::size_t i = 0; i < a.size() && all; ++i)
      all = near(a[i], b[(i + shift) % b.size()], tol);
    if (all) return true;
  }
  return false;
}

std::string describe(const Contours& contours) {
  std::string s;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    s += "[";
    for (const Segment& seg : contours[i]) s += seg.to_string() + "; ";
    s += "] ";
  }
  return s;
}

// Callbacks for FT_Outline_Decompose, which passes the recorder back as user. They are static
// because FreeType takes plain function pointers, and they return 0 because any other value would
// abort the walk.
struct FreeTypeRecorder {
  std::vector<Segment> segments;
  bool cubic = false;

  static int move_to(const FT_Vector* to, void* user) {
    static_cast<FreeTypeRecorder*>(user)->segments.push_back(
        {'M', 0, 0, float(to->x), float(to->y)});
    return 0;
  }
  static int line_to(const FT_Vector* to, void* user) {
    static_cast<FreeTypeRecorder*>(user)->segments.push_back(
        {'L', 0, 0, float(to->x), float(to->y)});
    return 0;
  }
  static int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<FreeTypeRecorder*>(user)->segments.push_back(
        {'Q', float(c->x), float(c->y), float(to->x), float(to->y)});
    return 0;
  }
  // TrueType outlines have only quadratic curves, so a cubic is flagged for the test to reject and
  // its points are not recorded.
  static int cubic_to(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
    static_cast<FreeTypeRecorder*>(user)->cubic = true;
    return 0;
  }
};

// FreeType reads the font from the caller's memory without copying it, so the bytes must outlive
// this object. A font that fails to open raises nothing here: the caller has to check get() for
// null.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(std::span<const std::uint8_t> bytes) {
    FT_Init_FreeType(&library_);
    FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face_);
  }
  ~FreeTypeFace() {
    // The face goes before the library, since FT_Done_FreeType also destroys faces that are still
    // open.
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The parameter is an index into font_files(). Both readers are opened afresh on the same bytes
// for each test, so a difference comes from the reading and not from the data.
class FontReference : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    file_ = collection::font_files()[GetParam()];
    auto parsed = Font::parse(FontData::from_static(file_.bytes), 0);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    font_.emplace(*parsed);
    ft_ = std::make_unique<FreeTypeFace>(file_.bytes);
    ASSERT_NE(ft_->get(), nullptr);
  }

  collection::FontFile file_;
  std::optional<Font> font_;
  std::unique_ptr<FreeTypeFace> ft_;
};

TEST_P(FontReference, GlyphOfEveryCodePoint) {
  FT_Face face = ft_->get();
  std::size_t mismatches = 0;
  // Covers the surrogates as well. FreeType reports an unmapped code point as glyph 0, so our
  // empty result is turned into 0 before comparing.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    unsigned ours = font_->glyph_for_char(c).value_or(0);
    unsigned theirs = FT_Get_Char_Index(face, c);
    // Counting goes on after the tenth report, so the final check shows the full total without
    // flooding the log.
    if (ours != theirs && ++mismatches <= 10) {
      ADD_FAILURE() << fmt::format("U+{:04X}: ours {}, FreeType {}", std::uint32_t(c), ours,
                                   theirs);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_P(FontReference, EveryOutlineAndAdvance) {
  FT_Face face = ft_->get();
  ASSERT_EQ(font_->glyph_count(), face->num_glyphs);
  // Zeroed so that shift and delta are 0 and the coordinates reach the callbacks unchanged.
  FT_Outline_Funcs funcs{};
  funcs.move_to = FreeTypeRecorder::move_to;
  funcs.line_to = FreeTypeRecorder::line_to;
  funcs.conic_to = FreeTypeRecorder::conic_to;
  funcs.cubic_to = FreeTypeRecorder::cubic_to;
  const auto& inner = font_->inner();
  std::size_t failures = 0;
  OutlineRecorder ours;
  FreeTypeRecorder theirs;
  Contours a;
  Contours b;
  for (GlyphId g = 0; g < font_->glyph_count(); ++g) {
    // FT_LOAD_NO_SCALE keeps the outline in font units, as ours is. The call refills face->glyph,
    // so it must come before the outline is decomposed.
    ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    // The hmtx advance as stored; loading a glyph would apply a component's metrics.
    FT_Fixed advance = 0;
    ASSERT_EQ(FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance), 0);
    EXPECT_EQ(font_->advance_width(g), advance) << "glyph " << g;

    ours.segments.clear();
    auto path = font_->outline(g);
    // A missing outline is not asserted: it counts as a failure below, so the remaining glyphs are
    // still compared.
    bool ok = path.has_value();
    if (ok) ours.replay(*path);
    theirs.segments.clear();
    ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &theirs), 0);
    ASSERT_FALSE(theirs.cubic);

    // FreeType halves integer sums when it finds an implied on-curve point, and rounds
    // transformed component points to whole units; we keep both exact.
    auto range = inner.loca.glyph_range(font_->bytes(), g);
    ASSERT_TRUE(range);
    // Glyph data begins with a signed 16-bit contour count, which is negative for a composite, so
    // the top bit of its first byte tells the two apart. The length test comes first because an
    // empty glyph, such as a space, has no bytes to read.
    bool composite = range->second - range->first >= 2 &&
                     font_->bytes()[inner.glyf.start + range->first] >= 0x80;
    // An implied point between 3 and 4 is 3.5 here but 3 after integer halving, half a unit off.
    // In a composite, rounding the transformed points can add another half.
    float tol = composite ? 1.0f : 0.5f;

    normalise(ours.segments, a);
    normalise(theirs.segments, b);
    bool same = ok && a.size() == b.size();
    // Contours must come in the same order in both readers. Only the starting point within a
    // contour may differ.
    for (std::size_t i = 0; same && i < a.size(); ++i) same = same_contour(a[i], b[i], tol);
    if (!same && ++failures <= 5) {
      ADD_FAILURE() << "glyph " << g << (ok ? "" : " (no outline)")
                    << "\n ours:     " << describe(a) << "\n FreeType: " << describe(b);
    }
  }
  EXPECT_EQ(failures, 0u);
}

TEST_P(FontReference, TablesAndMetrics) {
  FT_Face face = ft_->get();
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // FreeType returns null for a table the font lacks, so this must hold before the fields are
  // read.
  ASSERT_TRUE(head && hhea && os2 && post);
  const FontInner& f = font_->inner();

  EXPECT_EQ(f.head.units_per_em, face->units_per_EM);
  EXPECT_EQ(f.head.x_min, face->bbox.xMin);
  EXPECT_EQ(f.head.y_min, face->bbox.yMin);
  EXPECT_EQ(f.head.x_max, face->bbox.xMax);
  EXPECT_EQ(f.head.y_max, face->bbox.yMax);
  // Bit 0 of macStyle means bold and bit 1 italic.
  EXPECT_EQ(f.head.bold, (head->Mac_Style & 1) != 0);
  EXPECT_EQ(f.head.italic, (head->Mac_Style & 2) != 0);
  EXPECT_EQ(f.head.index_to_loc_format, head->Index_To_Loc_Format);

  EXPECT_EQ(f.hhea.ascender, hhea->Ascender);
  EXPECT_EQ(f.hhea.descender, hhea->Descender);
  EXPECT_EQ(f.hhea.line_gap, hhea->Line_Gap);
  EXPECT_EQ(f.hhea.advance_width_max, hhea->advance_Width_Max);
  EXPECT_EQ(f.number_of_h_metrics, hhea->number_Of_HMetrics);

  ASSERT_TRUE(f.os2);
  EXPECT_EQ(f.os2->weight_class, os2->usWeightClass);
  EXPECT_EQ(f.os2->width_class, os2->usWidthClass);
  EXPECT_EQ(f.os2->typo_ascender, os2->sTypoAscender);
  EXPECT_EQ(f.os2->typo_descender, os2->sTypoDescender);
  EXPECT_EQ(f.os2->typo_line_gap, os2->sTypoLineGap);
  EXPECT_EQ(f.os2->strikeout_size, os2->yStrikeoutSize);
  EXPECT_EQ(f.os2->strikeout_position, os2->yStrikeoutPosition);
  // In fsSelection, bit 0 means italic, bit 7 asks for the typographic metrics and bit 9 means
  // oblique.
  EXPECT_EQ(f.os2->italic, (os2->fsSelection & 1) != 0);
  EXPECT_EQ(f.os2->use_typo_metrics, (os2->fsSelection & 0x80) != 0);
  EXPECT_EQ(f.os2->oblique, (os2->fsSelection & 0x200) != 0);
  // The x-height and cap height exist only from OS/2 version 2 on. Where the version is older or
  // the value is not positive, our result is left unchecked.
  if (os2->version >= 2 && os2->sxHeight > 0) {
    EXPECT_EQ(f.os2->x_height, std::optional<std::int16_t>(os2->sxHeight));
  }
  if (os2->version >= 2 && os2->sCapHeight > 0) {
    EXPECT_EQ(f.os2->cap_height, std::optional<std::int16_t>(os2->sCapHeight));
  }

  EXPECT_EQ(f.names.family, face->family_name);
  EXPECT_EQ(f.names.subfamily, face->style_name);
  EXPECT_EQ(f.names.postscript_name.value_or(""), FT_Get_Postscript_Name(face));

  ASSERT_TRUE(f.post);
  EXPECT_EQ(f.post->position, post->underlinePosition);
  EXPECT_EQ(f.post->thickness, post->underlineThickness);

  // The derived metrics follow the typographic values only where the font asks for them.
  const FontMetrics& m = font_->metrics();
  bool typo = (os2->fsSelection & 0x80) != 0;
  EXPECT_EQ(m.ascent, typo ? os2->sTypoAscender : hhea->Ascender);
  // The tables store the descender as negative below the baseline, while descent is the distance
  // down, so -200 becomes 200.
  EXPECT_EQ(m.descent, -(typo ? os2->sTypoDescender : hhea->Descender));
  EXPECT_EQ(m.line_gap, typo ? os2->sTypoLineGap : hhea->Line_Gap);
  EXPECT_EQ(m.underline_position, post->underlinePosition);
  EXPECT_EQ(m.underline_thickness, post->underlineThickness);
  EXPECT_EQ(m.strikeout_position, os2->yStrikeoutPosition);
  EXPECT_EQ(m.strikeout_size, os2->yStrikeoutSize);
}

TEST_P(FontReference, LegacyKerning) {
  FT_Face face = ft_->get();
  const FontInner& f = font_->inner();
  EXPECT_EQ(f.kern.has_value(), FT_HAS_KERNING(face) != 0);
  // A font without a kern table passes here, once both readers agree that there is none.
  if (!f.kern) return;
  // Every pair the table lists, and its neighbour, which mostly is not listed.
  std::size_t checked = 0;
  for (const auto& sub : f.kern->subtables) {
    for (std::size_t i = 0; i < sub.pair_count; ++i) {
      // A pair takes six bytes: left glyph, right glyph and value. Only the glyph ids are read
      // here, and the kerning itself comes from the two lookups being compared.
      const std::uint8_t* p = &font_->bytes()[sub.pairs_start + 6 * i];
      GlyphId left = opentype::u16_unchecked(p);
      GlyphId right = opentype::u16_unchecked(p + 2);
      for (GlyphId r : {right, static_cast<GlyphId>(right + 1)}) {
        FT_Vector v;
        // FT_KERNING_UNSCALED gives font units, the unit legacy_kerning is compared in.
        ASSERT_EQ(FT_Get_Kerning(face, left, r, FT_KERNING_UNSCALED, &v), 0);
        ASSERT_EQ(font_->legacy_kerning(left, r), v.x) << left << " " << r;
        ++checked;
      }
    }
  }
  // Without this, a kern table that lists no pairs would pass with nothing compared.
  EXPECT_GT(checked, 0u);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so
// Inter-Regular.ttf becomes InterRegularttf. The results must also stay distinct.
std::string font_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name(collection::font_files()[info.param].name);
  // std::isalnum is undefined for negative values, hence the cast from char.
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return name;
}

// The range leaves out its end, so it yields each valid index, and a font added to the list is
// tested without a change here.
INSTANTIATE_TEST_SUITE_P(CarriedFonts, FontReference,
                         ::testing::Range<std::size_t>(0, collection::font_files().size()),
                         font_name);

}  // namespace
}  // namespace tovu_text
