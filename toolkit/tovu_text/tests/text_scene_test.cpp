// A small scene of laid-out text drawn through the text context and the CPU renderer, compared
// with stored PNGs. A mismatch writes the new image and a difference image into
// golden-failures beside the test executable; after review the new image replaces the stored
// one in tests/data.
#include <gtest/gtest.h>

#include "build_paths.h"
#include "../../tovu_gfx/tests/golden.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_text/text_context.h"

namespace tovu_text {
namespace {

using tovu_gfx::Color;
using tovu_gfx::Paint;

// Called without arguments it sets neither a width nor a line limit, so a text stays free of both;
// the Arabic line of the scene passes 120 and 1 instead.
layout::LayoutOptions options(std::optional<float> width = std::nullopt,
                              std::optional<std::size_t> max_lines = std::nullopt) {
  return {width,     layout::TextAlign::Start,       layout::WrapMode::Word,
          max_lines, layout::TextOverflow::Ellipsis, layout::TextDirection::Auto};
}

// Records the scene in logical units and then renders it in one go. The positions given to the
// draw calls are the same at both scales, because the canvas carries the scale; just the image
// grows, from 220 by 132 pixels at scale 1 to 440 by 264 at scale 2.
tovu_gfx::testing::Image render_scene(TextContext& ctx, float scale) {
  constexpr float kWidth = 220, kHeight = 132;
  tovu_gfx::Canvas canvas(scale);
  canvas.record(tovu_gfx::cmd::Clear{Color::from_rgba8(250, 250, 248)});
  layout::TextStyle latin;
  latin.underline = true;
  latin.paint = Paint::solid(Color::from_rgba8(20, 24, 32));
  layout::TextStyle link = latin;
  link.paint = Paint::solid(Color::from_rgba8(40, 90, 220));
  link.weight = 700;
  // Two underlined runs of different weight meet in one line.
  const std::string play = "Play 2.206 with Geode";
  // Byte 16 is the G of "Geode", so this number has to move with any change to the text before it.
  const layout::TextSpan spans[] = {{link, {16, play.size()}}};
  ctx.draw_layout(canvas, ctx.layout_spans(play, latin, spans, options()), 6, 4);

  layout::TextStyle plain;
  plain.paint = Paint::solid(Color::from_rgba8(20, 24, 32));
  // Latin words, Hebrew words and digits share this line, so it shows the order in which runs of
  // both directions are placed.
  ctx.draw_layout(canvas,
                  ctx.layout("Version \u05d2\u05e8\u05e1\u05d4 \u05de\u05e1\u05e4\u05e8 2.2 mods",
                             plain, options()),
                  6, 30);
  layout::TextStyle struck = plain;
  struck.strikethrough = true;
  struck.paint = Paint::solid(Color::from_rgba8(160, 40, 40));
  // The width of 120 and the limit of one line bring the ellipsis of options() into play, here on
  // right-to-left text.
  ctx.draw_layout(canvas,
                  ctx.layout("\u0645\u0631\u062d\u0628\u0627 \u0628\u0643 \u0641\u064a "
                             "\u0627\u0644\u0644\u0639\u0628\u0629 \u0648\u0627\u0644\u0625"
                             "\u0636\u0627\u0641\u0627\u062a \u0627\u0644\u062c\u062f\u064a"
                             "\u062f\u0629",
                             plain, options(120, 1)),
                  6, 56);
  // Devanagari with conjuncts and a vowel sign that is drawn before its consonant, with a
  // strikethrough across the whole line.
  ctx.draw_layout(canvas,
                  ctx.layout("\u0916\u0947\u0932 \u0915\u093e \u0938\u0902\u0938\u094d\u0915"
                             "\u0930\u0923 \u0915\u094d\u0937\u093f\u0924\u093f\u091c",
                             struck, options()),
                  6, 84);
  // A soft shadow under one word, drawn in one paint.
  const layout::TextLayout shadowed = ctx.layout("Shadow", plain, options());
  // The shadow goes first and one unit right and down of the word, at 7, 109 against 6, 108, so
  // that the word drawn next lies on top of it.
  ctx.draw_layout_in(canvas, shadowed, 7, 109,
                     Paint::solid(Color::from_rgba8(0, 0, 0).with_alpha(0.3f)));
  ctx.draw_layout(canvas, shadowed, 6, 108);

  const auto w = static_cast<std::uint32_t>(kWidth * scale);
  const auto h = static_cast<std::uint32_t>(kHeight * scale);
  tovu_gfx::testing::Image image{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
  tovu_gfx::renderer::CpuRenderer renderer;
  // The canvas is used up by finish(), so nothing can be drawn after this point. The damage covers
  // the whole image, since there is no earlier frame whose pixels could stay.
  renderer.render_damage(std::move(canvas).finish(), tovu_gfx::PixmapMut::make(w, h, image.pixels),
                         tovu_gfx::damage::DamageRegion::whole(
                             {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}));
  return image;
}

TEST(TextScene, MatchesTheStoredImagesAtScalesOneAndTwo) {
  // One context serves both scales, so the second image is drawn with the caches the first one
  // filled. A cache key that forgot the scale would show up as a mismatch in the second image.
  TextContext ctx = TextContext::create();
  for (const float scale : {1.0f, 2.0f}) {
    const std::string name = scale == 1 ? "text_scene_1x" : "text_scene_2x";
    // EXPECT rather than ASSERT, so that a mismatch at scale 1 does not keep scale 2 from being
    // compared.
    EXPECT_EQ(tovu_gfx::testing::check_golden(ORVIK_TEST_DATA, name, render_scene(ctx, scale)), "");
  }
}

}  // namespace
}  // namespace tovu_text
