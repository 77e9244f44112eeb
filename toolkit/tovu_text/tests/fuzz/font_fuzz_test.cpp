// Drives the font reader's fuzz entry with a fixed, bounded set of mutated carried fonts, and
// replays every input that once broke it (tests/data/font_fuzz/).
#include "build_paths.h"
#include "tovu_text/fuzz/font_fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/tests/opentype/font_builder.h"

namespace tovu_text::fuzz {
namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct TableRange {
  std::size_t start, end;
};

// Mutates a font in place a few bytes at a time and puts the bytes back afterwards, so that a
// 4 MB font is not copied for every input.
class Mutator {
 public:
  Mutator(std::vector<std::uint8_t>& bytes, std::uint32_t seed) : bytes_(bytes), rng_(seed) {
    std::size_t count = (bytes[4] << 8) | bytes[5];
    directory_end_ = 12 + 16 * count;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t rec = 12 + 16 * i;
      std::size_t start = be32(bytes, rec + 8);
      tables_.push_back({start, std::min(bytes.size(), start + be32(bytes, rec + 12))});
    }
  }

  // Applies one to four mutations; returns the length of the input to use.
  std::size_t mutate() {
    std::size_t n = 1 + below(4);
    for (std::size_t i = 0; i < n; ++i) mutate_once();
    if (below(16) == 0) return directory_end_ + below(bytes_.size() - directory_end_);
    return bytes_.size();
  }

  void restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) bytes_[it->first] = it->second;
    saved_.clear();
  }

 private:
  std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

  void set(std::size_t at, std::uint8_t v) {
    if (at >= bytes_.size()) return;
    saved_.push_back({at, bytes_[at]});
    bytes_[at] = v;
  }

  void mutate_once() {
    // Where: the directory, the head of a table (counts, offsets, formats), or anywhere in a
    // table.
    std::size_t at = 0;
    switch (below(3)) {
      case 0:
        at = below(directory_end_);
        break;
      case 1: {
        const TableRange& t = tables_[below(tables_.size())];
        at = t.start + below(std::min<std::size_t>(t.end - t.start, 64));
        break;
      }
      default: {
        const TableRange& t = tables_[below(tables_.size())];
        at = t.start + below(t.end - t.start);
        break;
      }
    }
    // What: one byte, or a 16- or 32-bit boundary value.
    static constexpr std::uint32_t kValues[] = {
        0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    switch (below(3)) {
      case 0:
        set(at, static_cast<std::uint8_t>(rng_()));
        break;
      case 1: {
        std::uint32_t v = kValues[below(std::size(kValues))];
        set(at, static_cast<std::uint8_t>(v >> 8));
        set(at + 1, static_cast<std::uint8_t>(v));
        break;
      }
      default: {
        std::uint32_t v = kValues[below(std::size(kValues))];
        for (int i = 0; i < 4; ++i) set(at + i, static_cast<std::uint8_t>(v >> (24 - 8 * i)));
        break;
      }
    }
  }

  std::vector<std::uint8_t>& bytes_;
  std::mt19937 rng_;
  std::size_t directory_end_ = 0;
  std::vector<TableRange> tables_;
  std::vector<std::pair<std::size_t, std::uint8_t>> saved_;
};

// A small font with what the carried fonts lack: composite glyphs with every transform kind,
// a kern table, and variation sequences.
std::vector<std::uint8_t> small_font() {
  using namespace opentype::testing;
  FontSpec spec;
  auto square = simple_glyph({{{0, 0, true}, {100, 0, false}, {100, 100, true}, {0, 100, false}},
                              {{10, 10, false}, {20, 10, false}, {20, 20, false}}});
  Be composite;
  composite.i16(-1).zeros(8);
  composite.u16(0x0002 | 0x0008 | 0x0020 | 0x0800).u16(1).u8(5).u8(0xFB).i16(0x2000);
  composite.u16(0x0003 | 0x0040 | 0x0020).u16(1).i16(300).i16(-40).i16(0x4000).i16(-0x4000);
  composite.u16(0x0002 | 0x0080).u16(2).u8(1).u8(2).i16(0).i16(0x4000).i16(-0x4000).i16(0);
  spec.glyphs = {{}, square, square, composite.bytes};
  spec.kern = kern_table({{1, {{1, 2, -30}, {2, 3, 40}}}, {0x09, {{1, 2, 5}}}});
  Be uvs;
  uvs.u16(14).u32(0).u32(1).u24(0xFE00).u32(21).u32(29);
  uvs.u32(1).u24(0x4E00).u8(2);
  uvs.u32(2).u24(0x845B).u16(2).u24(0x845C).u16(3);
  uvs.bytes[5] = static_cast<std::uint8_t>(uvs.size());
  spec.cmap =
      cmap_table({{3, 10, cmap_format12({{'A', 1}, {0x4E00, 2}, {0x845B, 3}, {0x1F600, 3}})},
                  {3, 1, cmap_format4({{'A', 1}, {'B', 2}})},
                  {0, 5, uvs.bytes}});
  Os2Values os2;
  os2.x_height = 500;
  spec.os2 = os2_table(os2);
  spec.post = post_table(-100, 50);
  return spec.build();
}

TEST(FontFuzz, SmallFontReachesTheDeeperReaders) {
  auto bytes = small_font();
  auto font = Font::parse(FontData::from_static(bytes), 0);
  ASSERT_TRUE(font) << font.error().message();
  EXPECT_EQ(std::get<GlyphId>(font->variation_glyph(0x845C, 0xFE00)), 3);
  EXPECT_TRUE(std::holds_alternative<opentype::VariationSelectors::DefaultGlyph>(
      font->variation_glyph(0x4E01, 0xFE00)));
  EXPECT_EQ(font->legacy_kerning(1, 2), 5);
  EXPECT_EQ(font->legacy_kerning(2, 3), 40);
  auto composite = font->outline(3);
  ASSERT_TRUE(composite);
  // Three components, each a square of two contours: 4 and 5 verbs.
  EXPECT_EQ(composite->verbs().size(), 27u);
}

struct Corpus {
  const char* file;
  int inputs;
  std::size_t max_outlines;
};

TEST(FontFuzz, MutatedCarriedFonts) {
  // Set FONT_FUZZ_SAVE to a folder to keep the input being run, for a crash to leave behind;
  // FONT_FUZZ_ROUNDS to run that many times the inputs, for a longer search by hand.
  const char* save = std::getenv("FONT_FUZZ_SAVE");
  const char* rounds_text = std::getenv("FONT_FUZZ_ROUNDS");
  int rounds = rounds_text ? std::max(1, std::atoi(rounds_text)) : 1;
  const Corpus corpus[] = {
      {"NotoSansHebrew-Regular.ttf", 600, 200},
      {"Inter-Regular.ttf", 150, 200},
      {"NotoSansArabic-Regular.ttf", 100, 200},
      {"NanumGothic-Regular.ttf", 60, 100},
      {"small", 1000, 10},
  };
  for (const Corpus& c : corpus) {
    SCOPED_TRACE(c.file);
    std::vector<std::uint8_t> bytes;
    for (const auto& f : collection::font_files()) {
      if (f.name == c.file) bytes.assign(f.bytes.begin(), f.bytes.end());
    }
    if (std::string_view(c.file) == "small") bytes = small_font();
    ASSERT_FALSE(bytes.empty());
    Mutator mutator(bytes, 0x5EED0000u + static_cast<std::uint32_t>(bytes.size()));
    int parsed = 0;
    for (int i = 0; i < c.inputs * rounds; ++i) {
      std::size_t length = mutator.mutate();
      std::span<const std::uint8_t> input(bytes.data(), length);
      if (save) {
        std::ofstream(std::filesystem::path(save) / "current.ttf", std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()),
                   static_cast<std::streamsize>(length));
      }
      parsed += fuzz_font(input, c.max_outlines);
      mutator.restore();
    }
    // Most mutations leave a parsable font, so the deeper readers get exercised too.
    EXPECT_GT(parsed, c.inputs * rounds / 4);
  }
}

TEST(FontFuzz, RegressionInputs) {
  std::filesystem::path dir = std::filesystem::path(ORVIK_TEST_DATA) / "font_fuzz";
  std::error_code ec;
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    fuzz_font(bytes);
    any = true;
  }
  EXPECT_TRUE(any) << "no inputs in " << dir;
  EXPECT_FALSE(ec) << ec.message();
}

}  // namespace
}  // namespace tovu_text::fuzz
