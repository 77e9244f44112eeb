#pragma once
// The UI's one entry to the text engine: fonts, shaping caches, cached layouts and glyph masks,
// and drawing of finished layouts onto a canvas.

#include <span>
#include <string_view>

#include "tovu_gfx/display/canvas.h"
#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/layout_cache.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/text_layout.h"
#include "tovu_text/layout/text_span.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_text/raster/device_mapping.h"
#include "tovu_text/raster/glyph_cache.h"
#include "tovu_text/shape/shape_plan_cache.h"

namespace tovu_text {

class TextContext {
 public:
  // Device sizes above this many pixels are drawn as outlines, not cached masks.
  static constexpr float kMaxMaskSize = 256;

  // With the carried fonts.
  static TextContext create();
  static TextContext with_fonts(collection::FontCollection fonts);

  layout::TextLayout layout(std::string_view text, const layout::TextStyle& style,
                            const layout::LayoutOptions& options);
  layout::TextLayout layout_spans(std::string_view text, const layout::TextStyle& style,
                                  std::span<const layout::TextSpan> spans,
                                  const layout::LayoutOptions& options);

  // Records the layout with its top left at (x, y), each run in its own paint.
  void draw_layout(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout, float x, float y);
  // The same with every run and decoration in `paint` (text shadows).
  void draw_layout_in(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout, float x, float y,
                      const tovu_gfx::Paint& paint);

  // Ends a UI frame: layouts unused for long go. Glyph masks do not age by frames.
  void end_frame() { layouts_.end_frame(); }

  collection::FontCollection& fonts() { return fonts_; }
  const raster::GlyphCache& glyph_cache() const { return glyphs_; }
  const layout::LayoutCache& layout_cache() const { return layouts_; }

 private:
  explicit TextContext(collection::FontCollection fonts);

  void draw_runs(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout,
                 const tovu_gfx::Paint* paint, tovu_core::geom::Vec2 origin);
  // Fills a glyph list the canvas hands out, so that a warm frame allocates none.
  tovu_gfx::GlyphRun glyph_run_for(tovu_gfx::Canvas& canvas, const layout::PositionedRun& run,
                                   const tovu_gfx::Paint& paint,
                                   const raster::DeviceMapping& device,
                                   tovu_core::geom::Vec2 origin);

  collection::FontCollection fonts_;
  raster::GlyphCache glyphs_;
  shape::ShapePlanCache plans_;
  layout::LayoutCache layouts_;
  raster::MappingMemo mappings_;
};

// The device size of text in 1/64 pixel, rounded half away from zero; 0 for negative or NaN.
std::uint32_t size_key(float size, float pixel_scale);

}  // namespace tovu_text
