#include "tovu_text/text_context.h"

#include <cmath>
#include <limits>

#include "tovu_text/layout/layout_builder.h"
#include "tovu_text/raster/decoration_lines.h"

namespace tovu_text {

using tovu_core::geom::Transform;
using tovu_core::geom::Vec2;

std::uint32_t size_key(float size, float pixel_scale) {
  const double k = std::round(double{size} * double{pixel_scale} * 64.0);
  if (!(k > 0)) return 0;
  if (k >= double(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(k);
}

TextContext::TextContext(collection::FontCollection fonts)
    : fonts_(std::move(fonts)), layouts_(fonts_.generation()) {}

TextContext TextContext::create() {
  return with_fonts(collection::FontCollection::with_bundled_fonts());
}

TextContext TextContext::with_fonts(collection::FontCollection fonts) {
  return TextContext(std::move(fonts));
}

layout::TextLayout TextContext::layout(std::string_view text, const layout::TextStyle& style,
                                       const layout::LayoutOptions& options) {
  return layout_spans(text, style, {}, options);
}

layout::TextLayout TextContext::layout_spans(std::string_view text, const layout::TextStyle& style,
                                             std::span<const layout::TextSpan> spans,
                                             const layout::LayoutOptions& options) {
  const layout::LayoutRequest request{text, style, spans, options};
  return layouts_.get_or_build(request, fonts_.generation(), [&] {
    return layout::build_layout(text, style, spans, options, fonts_, plans_);
  });
}

void TextContext::draw_layout(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout, float x,
                              float y) {
  draw_runs(canvas, layout, nullptr, {x, y});
}

void TextContext::draw_layout_in(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout,
                                 float x, float y, const tovu_gfx::Paint& paint) {
  draw_runs(canvas, layout, &paint, {x, y});
}

void TextContext::draw_runs(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout,
                            const tovu_gfx::Paint* paint, Vec2 origin) {
  const raster::DeviceMapping device = mappings_.of(canvas);
  raster::DecorationLines decorations;
  for (const layout::PositionedRun& run : layout.runs()) {
    const tovu_gfx::Paint& p = paint ? *paint : run.paint;
    if (device.masks && device.pixel_scale * run.size <= kMaxMaskSize) {
      canvas.draw_glyphs(glyph_run_for(canvas, run, p, device, origin));
    } else {
      // Large or transformed text: outlines, which stay exact under any transform.
      const float upem = static_cast<float>(run.font.units_per_em());
      const float s = upem > 0 ? run.size / upem : 0.0f;
      for (const layout::PositionedGlyph& g : run.glyphs) {
        if (g.glyph >= run.font.glyph_count()) continue;
        const std::optional<tovu_gfx::Path> outline = run.font.outline(g.glyph);
        if (!outline || outline->is_empty()) continue;
        const float x = origin.x + run.x + g.x;
        const float y = origin.y + run.baseline + g.y;
        canvas.fill(p, tovu_gfx::Shape(outline->transform(Transform{s, 0, 0, -s, x, y})));
      }
    }
    const raster::DecorationRects rects = decorations.rects_for(run, device, origin);
    if (rects.underline) canvas.fill(p, tovu_gfx::Shape(*rects.underline));
    if (rects.strikethrough) canvas.fill(p, tovu_gfx::Shape(*rects.strikethrough));
  }
}

tovu_gfx::GlyphRun TextContext::glyph_run_for(tovu_gfx::Canvas& canvas,
                                              const layout::PositionedRun& run,
                                              const tovu_gfx::Paint& paint,
                                              const raster::DeviceMapping& device, Vec2 origin) {
  tovu_gfx::GlyphRun out{canvas.glyph_list(), paint};
  out.glyphs.reserve(run.glyphs.size());
  const std::uint32_t key_size = size_key(run.size, device.pixel_scale);
  const std::uint64_t font_id = run.font.id();
  for (const layout::PositionedGlyph& g : run.glyphs) {
    const Vec2 p = device.to_device.apply({origin.x + run.x + g.x, origin.y + run.baseline + g.y});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    // Quarter-pixel steps across, whole rows down.
    const float q = raster::round_half_away(p.x * 4.0f);
    const float pixel_x = std::floor(q / 4.0f);
    const auto step = static_cast<std::uint8_t>(std::clamp(q - 4.0f * pixel_x, 0.0f, 3.0f));
    const raster::CacheEntry& e = glyphs_.get({font_id, key_size, g.glyph, step}, run.font);
    if (e.mask.width() == 0 || e.mask.height() == 0) continue;
    const Vec2 at = device.from_device.apply({pixel_x + e.x, raster::round_half_away(p.y) + e.y});
    out.glyphs.push_back({e.mask, at.x, at.y});
  }
  return out;
}

}  // namespace tovu_text
