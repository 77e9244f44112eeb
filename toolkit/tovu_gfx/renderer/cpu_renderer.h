#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/display/display_list.h"
#include "tovu_gfx/pixmap_mut.h"
#include "tovu_gfx/raster/blur_cache.h"
#include "tovu_gfx/raster/box_blur.h"
#include "tovu_gfx/raster/clip_mask.h"
#include "tovu_gfx/raster/composite.h"
#include "tovu_gfx/raster/footprint_walk.h"
#include "tovu_gfx/raster/layer_stack.h"
#include "tovu_gfx/raster/paint_shader.h"
#include "tovu_gfx/raster/shadow_coverage.h"
#include "tovu_gfx/raster/shape_rasterizer.h"
#include "tovu_gfx/raster/state_stack.h"
#include "tovu_gfx/renderer/cached_layer.h"
#include "tovu_gfx/renderer/opaque_cover.h"

namespace tovu_gfx::renderer {

using raster::BlurCache;
using raster::BoxBlur;
using raster::ClipMask;
using raster::Compositor;
using raster::CoverageBuffer;
using raster::FootprintWalk;
using raster::LayerStack;
using raster::ShadowCoverage;
using raster::ShapeRasterizer;

// Replays display lists into premultiplied pixels, limited to damaged rectangles, with the
// stacks of transforms, clips and layers, a cache of keyed layers and one of backdrop blurs.
class CpuRenderer {
 public:
  // Paints the region's rectangles; the target holds the previous frame's pixels elsewhere.
  void render_damage(const DisplayList& list, PixmapMut target, const damage::DamageRegion& region);
  // Replays every command into the target within `base`.
  void replay_list(const DisplayList& list, PixmapMut target, ClipMask base, bool covers_target);
  // The same, with the bounds the base clip has in a replay of the whole target.
  void replay_list(const DisplayList& list, PixmapMut target, ClipMask base, bool covers_target,
                   const PixelRect& full_base);

  const LayerCache& layer_cache() const { return layer_cache_; }
  // Pixels of cached layers zeroed and repainted by the last render_damage.
  std::uint64_t layer_pixels_repainted() const { return layer_pixels_repainted_; }
  const BlurCache& blur_cache() const { return blur_cache_; }
  // Whether a Clear leaves alone the pixels later opaque fills certainly paint over; on by
  // default, off for tests comparing both.
  void set_skip_covered_clears(bool on) { skip_covered_clears_ = on; }
  // Whether rectangle fills read their rows in place; on by default, off for tests.
  void set_rect_rows_in_place(bool on) { rect_rows_in_place_ = on; }

 private:
  // A clip entry: its mask, and its bounds as a replay of the whole target has them. Layers
  // take their origin from the latter, so a layer's local coordinates, and with them every
  // rounding inside it, are the same whichever damage rectangle is replayed.
  struct ReplayClip {
    ClipMask mask;
    PixelRect full;
  };
  // The stacks of one replay. Nested replays (a cached layer's content) use the next depth,
  // so nothing has to be saved and every depth keeps its buffers across frames.
  struct Replay {
    raster::StateStack<ReplayClip> state;
    LayerStack layers;
    bool covers_target = false;
  };

  // Replays commands walked from `base_transform`.
  void replay(std::span<const DrawCmd> commands, const Transform& base_transform, PixmapMut target,
              ClipMask base, bool covers_target, const PixelRect& full_base);
  void run(Replay& r, std::span<const DrawCmd> commands);
  // Returns the index to continue at.
  std::size_t push_layer_command(Replay& r, std::span<const DrawCmd> commands, std::size_t n);
  void push_layer(Replay& r, const cmd::PushLayer& params, std::span<const DrawCmd> rest);
  std::size_t push_cached_layer(Replay& r, const cmd::PushLayer& params, std::uint64_t key,
                                std::span<const DrawCmd> commands, std::size_t n);
  bool pop_layer(Replay& r);
  void push_clip(Replay& r, const Shape& shape);
  void pop_clip(Replay& r);

  // `rest` is what follows the Clear in its list.
  void clear(Replay& r, const Color& c, std::span<const DrawCmd> rest);
  void fill(Replay& r, const cmd::Fill& f);
  void stroke(Replay& r, const cmd::Stroke& s);
  void glyphs(Replay& r, const GlyphRun& run);
  void shadow(Replay& r, const cmd::Shadow& s);
  void backdrop_blur(Replay& r, const cmd::BackdropBlur& b, std::size_t index);

  ShapeRasterizer rasterizer_;
  ShadowCoverage shadows_;
  CoverageBuffer shadow_coverage_;
  Compositor compositor_;
  raster::GradientStorage gradient_storage_;  // lent to each command's gradient shader
  BoxBlur box_blur_;
  BlurCache blur_cache_;
  LayerCache layer_cache_;
  std::deque<Replay> replays_;
  std::vector<std::vector<std::uint8_t>> spare_masks_;  // the bytes of popped clip masks
  std::size_t depth_ = 0;
  FootprintWalk walk_{Transform::IDENTITY, {}};  // scratch of the layer bounds
  bool top_level_ = false;
  std::uint64_t layer_pixels_repainted_ = 0;
  bool skip_covered_clears_ = true;
  bool rect_rows_in_place_ = true;
  OpaqueCover cover_;
};

}  // namespace tovu_gfx::renderer
