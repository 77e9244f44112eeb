// The text context's warm paths and its glyph rasterising.
// (a) A cache hit against its floor: SipHash-1-3 over the same bytes and one comparison.
// (b) A warm frame of 200 labels laid out and drawn, against recording the same commands.
// (c) Glyph masks made on cache misses against FreeType rendering the same unhinted outlines
//     at the same size and quarter-pixel offset.
#include <fmt/core.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_gfx/damage/context_hash.h"
#include "tovu_text/collection/bundled.h"
#include "tovu_text/raster/glyph_cache.h"
#include "tovu_text/text_context.h"

namespace {

using namespace tovu_text;

layout::LayoutOptions options(std::optional<float> width = std::nullopt) {
  return {width,        layout::TextAlign::Start,   layout::WrapMode::Word,
          std::nullopt, layout::TextOverflow::Clip, layout::TextDirection::Auto};
}

void bench_hits(TextContext& ctx) {
  std::string paragraph;
  while (paragraph.size() < 2048) {
    paragraph += "Geode mods, Mega Hack extensions and save backups for every version. ";
  }
  paragraph.resize(2048);
  const std::string cases[][2] = {{"hit 20-byte label", "Download 2.206 (x64)"},
                                  {"hit 2 KB paragraph", paragraph}};
  const layout::TextStyle style;
  for (const auto& c : cases) {
    const std::string& text = c[1];
    const layout::LayoutOptions o = options(400);
    ctx.layout(text, style, o);
    const double ours = bench::seconds_per_call([&] {
      const layout::TextLayout l = ctx.layout(text, style, o);
      if (l.text_len() != text.size()) std::abort();
    });
    const std::string copy = text;
    volatile std::uint64_t sink = 0;
    const double floor = bench::seconds_per_call([&] {
      tovu_gfx::damage::SipHasher13 h;
      h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      sink = sink + h.finish() + (std::memcmp(text.data(), copy.data(), text.size()) == 0);
    });
    bench::report(c[0], ours * 1e9, floor * 1e9, "ns");
    // Of which: the request's hash, which also covers the style and the options.
    const layout::LayoutRequest request{text, style, {}, o};
    const double hash = bench::seconds_per_call([&] { sink = sink + request.hash_value(); });
    fmt::print("  of which the request's hash: {:.0f} ns\n", hash * 1e9);
  }
}

std::vector<std::string> frame_labels() {
  std::vector<std::string> labels;
  for (int i = 0; i < 200; ++i) {
    labels.push_back(fmt::format("Instance {} \u2014 2.{:03} Geode", i, 100 + i % 113));
  }
  return labels;
}

void draw_frame(TextContext& ctx, const std::vector<std::string>& labels,
                tovu_gfx::Canvas& canvas) {
  const layout::TextStyle style;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const layout::TextLayout l = ctx.layout(labels[i], style, options(240));
    ctx.draw_layout(canvas, l, 8, 20.0f * static_cast<float>(i));
  }
  ctx.end_frame();
}

// A set number of warm frames and nothing timed, for counting instructions: the difference
// between two counts of frames is one frame's cost. `floor` records the commands instead.
void frame_loop(TextContext& ctx, long frames, bool floor) {
  const std::vector<std::string> labels = frame_labels();
  tovu_gfx::Canvas warmup(2);
  draw_frame(ctx, labels, warmup);
  for (long i = 0; i < frames; ++i) {
    tovu_gfx::Canvas canvas(2);
    if (floor) {
      for (const auto& c : warmup.commands()) canvas.record(c);
    } else {
      draw_frame(ctx, labels, canvas);
    }
  }
}

void bench_frame(TextContext& ctx) {
  const std::vector<std::string> labels = frame_labels();
  auto frame = [&](tovu_gfx::Canvas& canvas) { draw_frame(ctx, labels, canvas); };
  tovu_gfx::Canvas warmup(2);
  frame(warmup);
  const double ours = bench::seconds_per_call([&] {
    tovu_gfx::Canvas canvas(2);
    frame(canvas);
  });
  const double floor = bench::seconds_per_call([&] {
    tovu_gfx::Canvas canvas(2);
    for (const auto& c : warmup.commands()) canvas.record(c);
  });
  bench::report("warm frame of 200 labels vs recording its commands", ours * 1e6, floor * 1e6,
                "us");
  const long before = static_cast<long>(test_support::allocations_so_far());
  tovu_gfx::Canvas canvas(2);
  frame(canvas);
  const long total = static_cast<long>(test_support::allocations_so_far()) - before;
  const long before_copy = static_cast<long>(test_support::allocations_so_far());
  tovu_gfx::Canvas copy(2);
  for (const auto& c : canvas.commands()) copy.record(c);
  const long canvas_own = static_cast<long>(test_support::allocations_so_far()) - before_copy;
  fmt::print(
      "warm frame heap allocations: {} per frame, {} of them the canvas's, {} in the text "
      "engine (goal 0)\n",
      total, canvas_own, total - canvas_own);
  // As the UI draws: onto a canvas restarted from the last frame's list, whose glyph lists and
  // commands are filled again.
  tovu_gfx::Canvas kept(2);
  tovu_gfx::DisplayList last;
  for (int i = 0; i < 3; ++i) {
    kept.restart(2, std::move(last));
    frame(kept);
    last = std::move(kept).finish();
  }
  const long before_kept = static_cast<long>(test_support::allocations_so_far());
  kept.restart(2, std::move(last));
  frame(kept);
  last = std::move(kept).finish();
  fmt::print("warm frame onto a restarted canvas: {} heap allocations (goal 0)\n",
             static_cast<long>(test_support::allocations_so_far()) - before_kept);
}

void bench_masks() {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  const Font font = collection::bundled_fonts().front();
  FT_Face face = nullptr;
  const auto bytes = font.bytes();
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face)) {
    std::fprintf(stderr, "FreeType cannot open the font\n");
    return;
  }
  std::vector<GlyphId> glyphs;
  for (char32_t c = 0x21; c < 0x7F; ++c) {
    if (auto g = font.glyph_for_char(c)) glyphs.push_back(*g);
  }
  for (const float size : {14.0f, 28.0f}) {
    const std::uint32_t key = size_key(size, 1);
    opentype::OutlineScratch scratch;
    const double ours = bench::seconds_per_call([&] {
      for (std::uint8_t step = 0; step < 4; ++step) {
        for (const GlyphId g : glyphs) {
          const raster::CacheEntry e = raster::rasterize_glyph(font, g, key, step, scratch);
          if (e.mask.inner == nullptr) std::abort();
        }
      }
    });
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(key), 0, 72, 72);
    std::vector<std::uint8_t> copy;
    const double theirs = bench::seconds_per_call([&] {
      for (std::uint8_t step = 0; step < 4; ++step) {
        FT_Vector delta{step * 16, 0};
        FT_Set_Transform(face, nullptr, &delta);
        for (const GlyphId g : glyphs) {
          FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
          const FT_Bitmap& b = face->glyph->bitmap;
          // Kept like a cached mask: one owned copy of the coverage.
          copy.assign(b.buffer, b.buffer + std::size_t{b.rows} * b.width);
        }
      }
    });
    const double n = 4.0 * static_cast<double>(glyphs.size());
    bench::report(fmt::format("glyph mask miss {} px", size), ours / n * 1e9, theirs / n * 1e9,
                  "ns");
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

// One part alone when named ("hits", "frame" or "masks"), for profiling; "frames N" or
// "floor N" draws or records N warm frames untimed.
int main(int argc, char** argv) {
  const std::string_view only = argc > 1 ? argv[1] : "";
  TextContext ctx = TextContext::create();
  if ((only == "frames" || only == "floor") && argc > 2) {
    frame_loop(ctx, std::atol(argv[2]), only == "floor");
    return 0;
  }
  if (only.empty() || only == "hits") bench_hits(ctx);
  if (only.empty() || only == "frame") bench_frame(ctx);
  if (only.empty() || only == "masks") bench_masks();
}
