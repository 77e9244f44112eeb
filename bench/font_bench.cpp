// Character-map lookups and glyph outlines, side by side with FreeType on the carried fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench_report.h"
#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/opentype/glyf.h"

namespace {

// Keeps results alive so the compiler cannot drop the work.
volatile std::uint64_t sink_value = 0;

int ft_move(const FT_Vector* to, void* user) {
  *static_cast<std::uint64_t*>(user) += static_cast<std::uint64_t>(to->x);
  return 0;
}
int ft_conic(const FT_Vector*, const FT_Vector* to, void* user) {
  return ft_move(to, user);
}
int ft_cubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
  return ft_move(to, user);
}

// Counts the outline's end points the way the FreeType side's callbacks do.
struct SumSink final : tovu_text::opentype::OutlineSink {
  std::uint64_t sum = 0;
  void move_to(float x, float) override { sum += static_cast<std::uint64_t>(x); }
  void line_to(float x, float) override { sum += static_cast<std::uint64_t>(x); }
  void quad_to(float, float, float x, float) override { sum += static_cast<std::uint64_t>(x); }
  void close() override {}
};

void bench_font(FT_Library library, const tovu_text::collection::FontFile& file) {
  auto font = tovu_text::Font::parse(tovu_text::FontData::from_static(file.bytes), 0);
  FT_Face face = nullptr;
  if (!font || FT_New_Memory_Face(library, file.bytes.data(),
                                  static_cast<FT_Long>(file.bytes.size()), 0, &face) != 0) {
    fmt::print("{}: could not open\n", file.name);
    return;
  }
  std::string name(file.name.substr(0, file.name.find('.')));

  // Every code point of the Basic Multilingual Plane, mapped or not.
  constexpr char32_t kLookups = 0x10000;
  const auto lookups = bench::best_of_rounds(
      [&] {
        std::uint64_t sum = 0;
        for (char32_t c = 0; c < kLookups; ++c) sum += font->glyph_for_char(c).value_or(0);
        sink_value = sink_value + sum;
      },
      [&] {
        std::uint64_t sum = 0;
        for (char32_t c = 0; c < kLookups; ++c) sum += FT_Get_Char_Index(face, c);
        sink_value = sink_value + sum;
      });
  bench::report(name + " cmap lookup", lookups.ours / kLookups * 1e9,
                lookups.reference / kLookups * 1e9, "ns");

  // Every glyph: ours to a shared path, FreeType's unscaled load plus a walk of its outline.
  std::uint16_t glyphs = font->glyph_count();
  tovu_text::opentype::OutlineScratch scratch;
  auto to_path = [&] {
    std::uint64_t sum = 0;
    for (std::uint16_t g = 0; g < glyphs; ++g) {
      if (auto path = font->outline(g, scratch)) sum += path->verbs().size();
    }
    sink_value = sink_value + sum;
  };
  FT_Outline_Funcs funcs{};
  funcs.move_to = ft_move;
  funcs.line_to = ft_move;
  funcs.conic_to = ft_conic;
  funcs.cubic_to = ft_cubic;
  auto freetype = [&] {
    std::uint64_t sum = 0;
    for (std::uint16_t g = 0; g < glyphs; ++g) {
      if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sum);
      }
    }
    sink_value = sink_value + sum;
  };
  // Where the caller only walks or fills the outline: straight into a sink, no shared path.
  auto to_sink = [&] {
    SumSink sink;
    for (std::uint16_t g = 0; g < glyphs; ++g) font->outline_to(g, sink, scratch.glyf);
    sink_value = sink_value + sink.sum;
  };
  const auto path_times = bench::best_of_rounds(to_path, freetype);
  const auto sink_times = bench::best_of_rounds(to_sink, freetype);
  const double theirs = std::min(path_times.reference, sink_times.reference);
  bench::report(name + " glyph outline", path_times.ours / glyphs * 1e6, theirs / glyphs * 1e6,
                "us");
  bench::report(name + " glyph outline to a sink", sink_times.ours / glyphs * 1e6,
                theirs / glyphs * 1e6, "us");
  FT_Done_Face(face);
}

}  // namespace

// An argument keeps only the fonts whose file name holds it, for profiling one font.
int main(int argc, char** argv) {
  const std::string_view only = argc > 1 ? argv[1] : "";
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  for (const auto& file : tovu_text::collection::font_files()) {
    if (file.name.find(only) == std::string_view::npos) continue;
    if (file.name == "Inter-Regular.ttf" || file.name == "NotoSansHebrew-Regular.ttf" ||
        file.name == "NotoSansArabic-Regular.ttf" || file.name == "NanumGothic-Regular.ttf") {
      bench_font(library, file);
    }
  }
  FT_Done_FreeType(library);
  return 0;
}
