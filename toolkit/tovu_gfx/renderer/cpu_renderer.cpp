/*
 * Replays a display list for each damaged rectangle, painting every command under the current
 * transform and clip. A replay takes the stacks of its own depth, and run dispatches the commands:
 * most drawing ones turn a shape into coverage, pair it with a shader and pass both to the
 * compositor, which writes to the innermost layer's surface. A keyed layer outside other layers in
 * a whole-target replay repaints only its own damage through a nested replay, then is composited
 * from its cached pixmap. The rasteriser, shader storage and blur buffers are shared by all
 * depths, so their results must be used before the next call refills them.
 */
#include "tovu_gfx/renderer/cpu_renderer.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/overloaded.h"
#include "tovu_gfx/raster/analytic_border.h"
#include "tovu_gfx/raster/backdrop_region.h"
#include "tovu_gfx/raster/blend.h"
#include "tovu_gfx/raster/device_space.h"
#include "tovu_gfx/raster/footprint_walk.h"
#include "tovu_gfx/raster/layer_bounds.h"
#include "tovu_gfx/raster/paint_shader.h"
#include "tovu_gfx/stroke/stroker.h"

namespace tovu_gfx::renderer {

using raster::AnalyticBorder;
using raster::borrow;
using raster::clip_footprint;
using raster::CoverageSpan;
using raster::layer_content_bounds;
using raster::OpenLayer;
using raster::PaintShader;
using raster::rounded_rect_to_device;

namespace {

PixelRect whole(const PixmapMut& p) {
  return {0, 0, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height)};
}

// Needs v within 0 to 1, since clear() shifts the result into an 8-bit field and a larger one
// would spill into the next channel. 0.5 gives 127.5, which rounds to 128.
std::uint32_t unit_byte(float v) {
  return static_cast<std::uint32_t>(std::round(v * 255.0f));
}

// A command's shader built in the renderer's gradient storage, which it returns when done.
class LentShader {
 public:
  LentShader(const Paint& paint, const Transform& t, const Rect& box,
             raster::GradientStorage& storage)
      : shader_(PaintShader::make(paint, t, box, storage)), storage_(storage) {}
  // Runs on early returns too, so the storage is back before the next command borrows it. Copying
  // is deleted because a copy would give it back twice.
  ~LentShader() { shader_.give_back(storage_); }
  LentShader(const LentShader&) = delete;
  LentShader& operator=(const LentShader&) = delete;

  PaintShader& operator*() { return shader_; }
  PaintShader* operator->() { return &shader_; }

 private:
  PaintShader shader_;
  raster::GradientStorage& storage_;
};

// The larger singular value of the linear part.
float max_scale(const Transform& t) {
  // A scale of 3 by 2 gives 2.5 + 0.5 = 3; a pure rotation gives 1 + 0 = 1.
  return std::hypot((t.a + t.d) / 2, (t.c - t.b) / 2) +
         std::hypot((t.a - t.d) / 2, (t.b + t.c) / 2);
}

// Index of the PopLayer matching a PushLayer at `n`, or the end of the list.
std::size_t matching_pop(std::span<const DrawCmd> commands, std::size_t n) {
  // Counts the layers opened after `n` and still open. For push, push, pop, pop with n = 0, the
  // first pop only takes depth from 1 to 0 and index 3 is returned.
  std::size_t depth = 0;
  for (std::size_t i = n + 1; i < commands.size(); ++i) {
    if (std::holds_alternative<cmd::PushLayer>(commands[i])) {
      ++depth;
    } else if (std::holds_alternative<cmd::PopLayer>(commands[i])) {
      if (depth == 0) return i;
      --depth;
    }
  }
  return commands.size();
}

}  // namespace

void CpuRenderer::render_damage(const DisplayList& list, PixmapMut target,
                                const damage::DamageRegion& region) {
  const PixelRect all = whole(target);
  // Counts for the whole call, over all rectangles; top_level_ stays set just as long, so that
  // backdrop blurs of the list itself may use the blur cache.
  layer_pixels_repainted_ = 0;
  top_level_ = true;
  // With nothing cached and nothing to move, re-keying changes nothing (and would allocate).
  const bool renamed = (region.blur_moves.empty() && blur_cache_.size() == 0) ||
                       blur_cache_.rename(region.blur_moves);
  // When the cached blurs cannot be re-keyed, the region's rectangles are passed over and the
  // whole target is replayed.
  if (!renamed) {
    replay_list(list, target, ClipMask::rect(all), true);
  } else {
    for (const PixelRect& rect : region.rects) {
      PixelRect r = rect.intersect_or_zero(all);
      // Only a rectangle equal to the whole target counts as covering it. A partial replay never
      // takes the cached-layer route, so ending it with finish_pass would drop entries it had no
      // chance to mark as used.
      if (!r.is_empty()) replay_list(list, target, ClipMask::rect(r), r == all);
    }
  }
  top_level_ = false;
}

void CpuRenderer::replay_list(const DisplayList& list, PixmapMut target, ClipMask base,
                              bool covers_target) {
  replay_list(list, target, std::move(base), covers_target, whole(target));
}

void CpuRenderer::replay_list(const DisplayList& list, PixmapMut target, ClipMask base,
                              bool covers_target, const PixelRect& full_base) {
  replay(list.commands, Transform::scale(list.scale), target, std::move(base), covers_target,
         full_base);
}

void CpuRenderer::replay(std::span<const DrawCmd> commands, const Transform& base_transform,
                         PixmapMut target, ClipMask base, bool covers_target,
                         const PixelRect& full_base) {
  // A deque keeps references to its elements valid when it grows at the end. The outer replay's
  // `r` is still in use while a nested one is added here.
  if (replays_.size() <= depth_) replays_.emplace_back();
  Replay& r = replays_[depth_];
  r.covers_target = covers_target;
  r.state.reset(base_transform, ReplayClip{std::move(base), full_base});
  r.layers.begin(target);
  // Raised before the commands run, so that a nested replay picks the next slot instead of
  // resetting this one.
  ++depth_;
  run(r, commands);
  // Closes layers the list left open, so that their pixels are still composited and a cached
  // pixmap finds its way back to its entry.
  while (pop_layer(r)) {
  }
  --depth_;
  // Nested replays pass false, so the used flags are settled once, after the outer list is
  // finished.
  if (covers_target) layer_cache_.finish_pass();
}

void CpuRenderer::run(Replay& r, std::span<const DrawCmd> commands) {
  // A keyed layer moves `n` forward from inside its handler. It stores the index of the last
  // command already dealt with, because ++n then steps past it.
  for (std::size_t n = 0; n < commands.size(); ++n) {
    std::visit(Overloaded{
                   [&](const cmd::Clear& c) { clear(r, c.color, commands.subspan(n + 1)); },
                   [&](const cmd::Fill& f) { fill(r, f); },
                   [&](const cmd::Stroke& s) { stroke(r, s); },
                   [&](const cmd::Glyphs& g) { glyphs(r, g.run); },
                   [&](const cmd::Shadow& s) { shadow(r, s); },
                   [&](const cmd::BackdropBlur& b) { backdrop_blur(r, b, n); },
                   [&](const cmd::PushTransform& p) { r.state.push_transform(p.transform); },
                   [&](const cmd::PopTransform&) { r.state.pop_transform(); },
                   [&](const cmd::PushClip& p) { push_clip(r, p.shape); },
                   [&](const cmd::PopClip&) { pop_clip(r); },
                   [&](const cmd::PushLayer&) { n = push_layer_command(r, commands, n); },
                   [&](const cmd::PopLayer&) { pop_layer(r); },
               },
               commands[n]);
  }
}

// [SECTION] Layers

std::size_t CpuRenderer::push_layer_command(Replay& r, std::span<const DrawCmd> commands,
                                            std::size_t n) {
  const auto& params = std::get<cmd::PushLayer>(commands[n]);
  // A keyed layer inside another layer, or in a partial replay, is painted like an ordinary one
  // and leaves the cache untouched.
  if (params.cache_key && r.covers_target && r.layers.empty()) {
    return push_cached_layer(r, params, *params.cache_key, commands, n);
  }
  push_layer(r, params, commands.subspan(n + 1));
  return n;
}

void CpuRenderer::push_layer(Replay& r, const cmd::PushLayer& params,
                             std::span<const DrawCmd> rest) {
  const Transform t = r.state.transform();
  // `clip` and `parent_full` refer into the state stack, which open_layer may reallocate, so
  // everything derived from them is worked out before that call.
  const ClipMask& clip = r.state.clip().mask;
  const PixelRect& parent_full = r.state.clip().full;
  // The origin comes from the content in the whole target; only the extent follows the clip.
  PixelRect full = layer_content_bounds(rest, t, parent_full, walk_);
  // With content from 10 to 200 and a clip from 50 to 120, the layer spans 10 to 120: the clip's
  // near edge does not move the origin.
  PixelRect bounds{full.x0, full.y0, std::min(full.x1, clip.bounds.x1),
                   std::min(full.y1, clip.bounds.y1)};
  PixelRect used = r.layers.push(params, bounds);
  // The local origin is that of the rectangle the stack returned, not of the one requested. With
  // used.x0 = 40, a translation of 100 becomes 60.
  Transform local = t;
  local.e -= static_cast<float>(used.x0);
  local.f -= static_cast<float>(used.y0);
  ClipMask local_clip = ClipMask::translate_into(clip, -used.x0, -used.y0,
                                                 {0, 0, used.x1 - used.x0, used.y1 - used.y0});
  // Carries the extent before the clip cut it into layer coordinates, so that layers and clips
  // opened inside go on deriving their bounds independently of the damage rectangle.
  PixelRect local_full{full.x0 - used.x0, full.y0 - used.y0, full.x1 - used.x0, full.y1 - used.y0};
  r.state.open_layer(local, ReplayClip{std::move(local_clip), local_full});
}

std::size_t CpuRenderer::push_cached_layer(Replay& r, const cmd::PushLayer& params,
                                           std::uint64_t key, std::span<const DrawCmd> commands,
                                           std::size_t n) {
  const Transform t = r.state.transform();
  const ClipMask& clip = r.state.clip().mask;
  PixelRect bounds = layer_content_bounds(commands.subspan(n + 1), t, clip.bounds, walk_)
                         .intersect_or_zero(whole(r.layers.surface()));
  // Nothing to cache, but the layer must still be opened for its PopLayer to match. The content is
  // walked as usual, and an older entry under this key stays unmarked, so finish_pass drops it.
  if (bounds.is_empty()) {
    push_layer(r, params, commands.subspan(n + 1));
    return n;
  }
  // A new entry is put in and taken out again at once, so that all three cases continue with a
  // node owned here.
  LayerCache::Map::node_type node = layer_cache_.take(key);
  if (node.empty()) {
    layer_cache_.put(key, CachedLayer::make(bounds, t, clip));
    node = layer_cache_.take(key);
  } else if (!node.mapped().matches(bounds, t, clip)) {
    // Replacing the whole entry also discards its damage tracker, whose history belonged to the
    // old pixels.
    node.mapped() = CachedLayer::make(bounds, t, clip);
  }
  CachedLayer& entry = node.mapped();
  const std::int32_t w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
  ClipMask local_clip = ClipMask::translate_into(clip, -bounds.x0, -bounds.y0, {0, 0, w, h});

  // Without a matching PopLayer this is the list's length: returning end - 1 then ends run, and
  // the closing loop in replay composites the layer.
  const std::size_t end = matching_pop(commands, n);
  Transform local = t;
  local.e -= static_cast<float>(bounds.x0);
  local.f -= static_cast<float>(bounds.y0);
  // The content is walked from the layer's origin, as a list of scale 1 under `local` is.
  const Transform base = local.then(Transform::scale(1));
  // The commands strictly between push and pop: for a push at 4 and a pop at 9, the four from 5 to
  // 8.
  const std::span<const DrawCmd> content = commands.subspan(n + 1, end - n - 1);
  const bool has_blur = std::any_of(content.begin(), content.end(), [](const DrawCmd& c) {
    return std::holds_alternative<cmd::BackdropBlur>(c);
  });
  // The rectangles are in layer pixels and must lie within w by h, as the loop below indexes rows
  // with them unclipped.
  const damage::DamageRegion& region = entry.damage.update(content, base, 1, w, h);
  // A blur reads pixels outside its own damage: repaint the whole layer instead.
  const PixelRect all{0, 0, w, h};
  // Points at either the tracker's rectangles or `all`, which therefore has to outlive the loop.
  // An empty region repaints nothing, even with a blur in the content.
  std::span<const PixelRect> rects = region.rects;
  if (has_blur && !region.is_empty()) rects = std::span(&all, 1);

  PixmapMut pixels = borrow(entry.pixmap);
  // The nested replay starts with no open layer, so only this flag keeps its blurs out of
  // blur_cache_. Their indices count from the start of the content and would collide with those of
  // the outer list.
  const bool saved_top_level = top_level_;
  top_level_ = false;
  for (const PixelRect& rect : rects) {
    layer_pixels_repainted_ += static_cast<std::uint64_t>(rect.width() * rect.height());
    // The old pixels must become transparent first, or translucent content would be blended over
    // its own earlier result.
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
      std::uint32_t* row = pixels.row(static_cast<std::uint32_t>(y));
      std::fill(row + rect.x0, row + rect.x1, 0u);
    }
    // Painting is limited to this rectangle, while the full bounds stay those of the layer's clip,
    // so inner layers get the same origin for each rectangle.
    replay(content, base, pixels, ClipMask::intersect(local_clip, ClipMask::rect(rect)), false,
           local_clip.bounds);
  }
  top_level_ = saved_top_level;

  // The pixmap goes to the layer stack and the rest of the entry returns to the map, marked as
  // used. pop_layer brings the two together again by key.
  r.layers.push_cached(params, key, std::move(entry.pixmap), bounds.x0, bounds.y0);
  layer_cache_.put(std::move(node));
  // Keeps the state stack level with the layer stack, since pop_layer closes one entry on each.
  r.state.open_layer(local, ReplayClip{std::move(local_clip), {0, 0, w, h}});
  // The content is in the pixmap already: continue at the PopLayer, which composites it.
  return end - 1;
}

bool CpuRenderer::pop_layer(Replay& r) {
  // Ignores a PopLayer that matches nothing, and also ends the closing loop in replay.
  if (!r.state.in_layer()) return false;
  // Composites under the clip in force outside the layer, not under those pushed inside it. This
  // has to precede close_layer, which removes the record that clip is looked up by.
  r.layers.pop(r.state.layer_parent_clip().mask);
  auto& returned = r.layers.returned();
  if (!returned.empty()) {
    // The entry is looked up by key again, so a pixmap whose entry has gone is simply freed.
    layer_cache_.give_back(returned.back().key, std::move(returned.back().pixmap));
    returned.pop_back();
  }
  r.state.close_layer();
  return true;
}

// [SECTION] Clips

void CpuRenderer::push_clip(Replay& r, const Shape& shape) {
  const Transform& t = r.state.transform();
  const ClipMask& current = r.state.clip().mask;
  // The clip's bounds in a whole-target replay, by the footprint rule.
  const PixelRect full = clip_footprint(shape.bounds(), t, r.state.clip().full);
  const Rect* rect = std::get_if<Rect>(&shape);
  // Rectangles that stay axis-aligned keep their exact edges and need no rasterising.
  if (rect && t.b == 0 && t.c == 0) {
    Vec2 p = t.apply(rect->min), q = t.apply(rect->max);
    // A negative scale swaps the corners: x from 10 to 30 under a scale of -1 becomes -10 and -30,
    // so lo.x is -30 and hi.x is -10.
    Vec2 lo{std::min(p.x, q.x), std::min(p.y, q.y)}, hi{std::max(p.x, q.x), std::max(p.y, q.y)};
    ClipMask own;
    if (std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y)) {
      own = ClipMask::from_edges(lo.x, lo.y, hi.x, hi.y);
    }
    // An entry is pushed even when the corners were not finite and `own` kept its default, so that
    // the matching PopClip does not remove an outer clip.
    r.state.push_clip(ReplayClip{ClipMask::intersect(own, current), full});
    return;
  }
  const CoverageBuffer& coverage = rasterizer_.fill_shape(shape, t, current.bounds);
  // Reuses the capacity of a popped mask. Whatever buffer is left here after from_coverage goes
  // back to the spares below.
  std::vector<std::uint8_t> bytes;
  if (!spare_masks_.empty()) {
    bytes = std::move(spare_masks_.back());
    spare_masks_.pop_back();
  }
  r.state.push_clip(ReplayClip{ClipMask::from_coverage(coverage, current, bytes), full});
  if (bytes.capacity() > 0) spare_masks_.push_back(std::move(bytes));
}

// At the floor poppable_clip gives null, so a surplus PopClip neither removes a clip still in
// force nor empties its mask.
void CpuRenderer::pop_clip(Replay& r) {
  // A mask's bytes go back to the spares for the next clip.
  if (ReplayClip* top = r.state.poppable_clip()) {
    if (auto* mask = std::get_if<raster::clip::Mask>(&top->mask.shape)) {
      spare_masks_.push_back(std::move(mask->bytes));
    }
  }
  r.state.pop_clip();
}

// [SECTION] Drawing

void CpuRenderer::clear(Replay& r, const Color& c, std::span<const DrawCmd> rest) {
  // NaN channels count as 0.
  auto unit = [](float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; };
  const float a = unit(c.a);
  // Colour is multiplied by alpha before rounding. Red 1, green 0.5, blue 0 at alpha 0.5 gives
  // bytes 128, 128, 64, 0 from the top, or 0x80804000.
  std::uint32_t pixel = unit_byte(a) << 24 | unit_byte(unit(c.r) * a) << 16 |
                        unit_byte(unit(c.g) * a) << 8 | unit_byte(unit(c.b) * a);
  PixmapMut target = r.layers.surface();
  const ClipMask& clip = r.state.clip().mask;
  if (skip_covered_clears_ && std::holds_alternative<raster::clip::Rect>(clip.shape)) {
    // The rows below are written directly, without the compositor, so the clip must first be cut
    // to the surface.
    const PixelRect bounds = clip.bounds.intersect_or_zero(whole(target));
    cover_.find(rest, r.state.transform(), bounds);
    if (!cover_.rects().empty()) {
      // Under a whole-pixel rectangle clip a Clear is a row fill: the same rows, less the
      // covered runs.
      cover_.for_each_uncovered(bounds, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        raster::fill_row(
            {target.row(static_cast<std::uint32_t>(y)) + x0, static_cast<std::size_t>(x1 - x0)},
            pixel);
      });
      return;
    }
  }
  compositor_.clear(target, clip, pixel);
}

void CpuRenderer::fill(Replay& r, const cmd::Fill& f) {
  const Transform& t = r.state.transform();
  const ClipMask& clip = r.state.clip().mask;
  // The rows of an axis-aligned rectangle, and of a rounded one on its closed-form route, are
  // the full row's template or an edge row: read in place, not copied into a buffer first.
  const Rect* rect = std::get_if<Rect>(&f.shape);
  const RoundedRect* rounded = std::get_if<RoundedRect>(&f.shape);
  // Under a scale of 2 by 3 a rounded rectangle fails the route test and goes through fill_shape,
  // while a plain rectangle still qualifies.
  if (rect_rows_in_place_ && ((rect && t.b == 0 && t.c == 0) ||
                              (rounded && raster::ShapeRasterizer::rounded_rect_route(t)))) {
    const PixelRect area = rect ? rasterizer_.prepare_rect(*rect, t, clip.bounds)
                                : rasterizer_.prepare_rounded_rect(*rounded, t, clip.bounds);
    if (area.is_empty()) return;
    LentShader shader(f.paint, t, f.shape.bounds(), gradient_storage_);
    if (shader->draws_nothing()) return;
    PixmapMut target = r.layers.surface();
    // The rows come from the scratch that prepare_rect or prepare_rounded_rect has just set up, so
    // no other shape may be prepared in between. The flag tells which of the two it was.
    compositor_.fill_prepared_rows(target, area, rasterizer_.coverage_scratch(), rounded != nullptr,
                                   clip, *shader, f.paint.blend);
    return;
  }
  // Coverage first: a shape outside the clip needs no shader (a gradient builds its table).
  const CoverageBuffer& coverage = rasterizer_.fill_shape(f.shape, t, clip.bounds);
  if (coverage.rect().is_empty()) return;
  LentShader shader(f.paint, t, f.shape.bounds(), gradient_storage_);
  if (shader->draws_nothing()) return;
  PixmapMut target = r.layers.surface();
  compositor_.fill(target, coverage, clip, *shader, f.paint.blend);
}

void CpuRenderer::stroke(Replay& r, const cmd::Stroke& s) {
  const Transform& t = r.state.transform();
  const ClipMask& clip = r.state.clip().mask;
  LentShader shader(s.paint, t, s.shape.bounds(), gradient_storage_);
  if (shader->draws_nothing()) return;
  PixmapMut target = r.layers.surface();
  if (std::optional<AnalyticBorder> border = AnalyticBorder::make(s.shape, s.style, t)) {
    // Each band is composited before the next is filled, as the returned coverage is valid only
    // until the next call on the rasteriser.
    for (const std::optional<PixelRect>& band : border->bands(clip.bounds)) {
      if (!band) continue;
      const CoverageBuffer& coverage =
          rasterizer_.fill_rounded_rect_ring(border->outer, border->inner, border->overlaps, *band);
      compositor_.fill(target, coverage, clip, *shader, s.paint.blend);
    }
    return;
  }
  // The outline is built in user units and transformed afterwards, so its tolerance is divided by
  // the largest stretch: at sigma 4, 0.005 units become 0.02 pixels.
  const float sigma = max_scale(t);
  // The negated comparison rejects NaN as well as zero, which would make the tolerance infinite.
  if (!(sigma > 0) || !std::isfinite(sigma)) return;
  struct {
    Path operator()(const Rect& r) const { return Path::rect(r); }
    Path operator()(const RoundedRect& r) const { return Path::rounded_rect(r); }
    Path operator()(const Ellipse& e) const { return Path::ellipse(e.center, e.radii); }
    Path operator()(const Path& p) const { return p; }
  } to_path;
  // 0.02 device pixels, in user units.
  Path outline = stroke_outline(std::visit(to_path, s.shape.base()), s.style, 0.02f / sigma);
  // Transforming the finished outline lets a non-uniform scale stretch the line's width along with
  // its shape.
  const CoverageBuffer& coverage = rasterizer_.path_rasterizer().fill_path(outline, t, clip.bounds);
  compositor_.fill(target, coverage, clip, *shader, s.paint.blend);
}

void CpuRenderer::glyphs(Replay& r, const GlyphRun& run) {
  if (run.glyphs.empty()) return;
  const Transform& t = r.state.transform();
  const ClipMask& clip = r.state.clip().mask;
  // The run's box is the paint box of its gradient; a colour has none.
  Rect box;
  if (!std::holds_alternative<Color>(run.paint.source)) {
    // Glyph positions are in user units but mask sizes in device pixels, so sizes are divided by
    // the scale: a mask 12 wide at sigma 2 covers 6 units. A degenerate scale leaves only the
    // positions in the box.
    float sigma = max_scale(t);
    float inv = sigma > 0 && std::isfinite(sigma) ? 1 / sigma : 0;
    // The first glyph sets the box outright; uniting it with the default one would pull in the
    // origin.
    bool first = true;
    for (const Glyph& g : run.glyphs) {
      if (!g.mask.inner) continue;
      Rect b{{g.x, g.y}, {g.x + float(g.mask.width()) * inv, g.y + float(g.mask.height()) * inv}};
      box = first ? b
                  : Rect{{std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y)},
                         {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y)}};
      first = false;
    }
  }
  LentShader shader(run.paint, t, box, gradient_storage_);
  if (shader->draws_nothing()) return;
  PixmapMut target = r.layers.surface();
  // A solid run under a whole-pixel clip blends each glyph's block straight away, as
  // fill_block would, without asking the shader and the clip again for every glyph.
  const std::optional<std::uint32_t> solid = shader->solid_pixel();
  const bool direct = solid && std::holds_alternative<raster::clip::Rect>(clip.shape);
  for (const Glyph& g : run.glyphs) {
    if (!g.mask.inner) continue;
    // The transform only moves a glyph's corner; the mask itself is placed pixel for pixel,
    // neither scaled nor rotated.
    Vec2 p = t.apply({g.x, g.y});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    // Held in 64 bits so that adding the mask's size cannot overflow near the 32-bit limit; the
    // sums are saturated afterwards.
    std::int64_t x0 = round_i32(p.x);
    std::int64_t y0 = round_i32(p.y);
    const std::int64_t mw = g.mask.width();
    PixelRect placed{saturate_i32(double(x0)), saturate_i32(double(y0)),
                     saturate_i32(double(x0 + mw)), saturate_i32(double(y0 + g.mask.height()))};
    PixelRect area = placed.intersect(clip.bounds);
    if (area.is_empty()) continue;
    // Skips the part of the mask cut off by the clip. Two rows and three columns into a mask 10
    // wide is byte 2 * 10 + 3 = 23.
    const std::uint8_t* bytes = g.mask.coverage().data() +
                                std::size_t(area.y0 - y0) * std::size_t(mw) +
                                std::size_t(area.x0 - x0);
    if (direct) {
      raster::Compositor::fill_block_solid(target, area, bytes, std::size_t(mw), *solid,
                                           run.paint.blend);
    } else {
      compositor_.fill_block(target, area, bytes, std::size_t(mw), clip, *shader, run.paint.blend);
    }
  }
}

void CpuRenderer::shadow(Replay& r, const cmd::Shadow& s) {
  const Transform& t = r.state.transform();
  const ClipMask& clip = r.state.clip().mask;
  RoundedRect caster = rounded_rect_to_device(s.rect, t);
  // Blur and spread are single lengths, so they take the square root of the area scale: 4 by 1
  // gives 2.
  float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  BoxShadow device = s.shadow;
  // The offset is a direction, so the translation is left out; the caster's rectangle already
  // carries it.
  device.offset = {t.a * s.shadow.offset.x + t.c * s.shadow.offset.y,
                   t.b * s.shadow.offset.x + t.d * s.shadow.offset.y};
  device.blur = s.shadow.blur * scale;
  device.spread = s.shadow.spread * scale;
  PaintShader shader = PaintShader::make(Paint::solid(s.shadow.color), Transform::IDENTITY, Rect{});
  if (shader.draws_nothing()) return;
  // The coverage comes with a shift, which fill_moved applies as it composites.
  const raster::PlacedShadow placed = shadows_.place(caster, device, clip.bounds, shadow_coverage_);
  PixmapMut target = r.layers.surface();
  compositor_.fill_moved(target, *placed.coverage, placed.dx, placed.dy, clip, shader,
                         BlendMode::SrcOver);
}

void CpuRenderer::backdrop_blur(Replay& r, const cmd::BackdropBlur& b, std::size_t index) {
  const Transform& t = r.state.transform();
  const ClipMask& clip = r.state.clip().mask;
  PixmapMut target = r.layers.surface();
  std::optional<raster::BackdropRead> read = raster::backdrop_region(b, t, whole(target));
  if (!read) return;
  const PixelRect& region = read->region;
  const float radius = read->radius;
  // The shape is already in device space, hence the identity. The coverage is cut to the clip's
  // bounds only; the clip's own shape is applied in replace_span.
  const CoverageBuffer& coverage =
      rasterizer_.fill_shape(read->device, Transform::IDENTITY, clip.bounds);
  if (coverage.rect().is_empty()) return;
  // Only the pixels under the shape (a pixel of margin round its box) are read back, whatever
  // the clip: a cached blur serves any later clip.
  const Rect& box = read->device.rect;
  // A box from 10.3 to 20.6 reads pixels 9 up to 22, cut to the region.
  const PixelRect needed = PixelRect{saturate_i32(std::floor(double{box.min.x}) - 1),
                                     saturate_i32(std::floor(double{box.min.y}) - 1),
                                     saturate_i32(std::ceil(double{box.max.x}) + 1),
                                     saturate_i32(std::ceil(double{box.max.y}) + 1)}
                               .intersect_or_zero(region);
  // Cached blurs are keyed by the command's index in the outer list and belong to the target
  // itself, so a blur inside any layer is computed afresh.
  const bool cacheable = top_level_ && r.layers.empty();
  std::span<const std::uint32_t> blurred;
  if (const auto* hit = cacheable ? blur_cache_.get(index, region, radius, needed) : nullptr) {
    blurred = *hit;
  } else {
    // Reads what earlier commands have painted on this surface, so the blur must run before any of
    // its own spans are written.
    blurred =
        box_blur_.blur_region(target.pixels, target.width, target.height, region, radius, needed);
    // The blur's own buffer goes to the cache; the blur takes back the one the entry held.
    if (cacheable) blurred = blur_cache_.adopt(index, region, radius, needed, box_blur_.pixels());
  }
  const std::size_t rw = static_cast<std::size_t>(region.width());
  const PixelRect& cr = coverage.rect();
  for (std::size_t row = 0; row < coverage.height(); ++row) {
    auto [start, end] = coverage.span(row);
    const std::uint8_t* bytes = coverage.row(row);
    while (start < end && bytes[start] == 0) ++start;
    while (end > start && bytes[end - 1] == 0) --end;
    // Zero bytes were trimmed only from the two ends; those within the span remain.
    if (start == end) continue;
    const std::int32_t y = cr.y0 + static_cast<std::int32_t>(row);
    const std::int32_t x = cr.x0 + static_cast<std::int32_t>(start);
    CoverageSpan span{{bytes + start, end - start}, std::uint32_t(y), std::uint32_t(x)};
    // The blurred pixels are laid out in rows of the region's width. With the region at (5, 10)
    // and 100 wide, pixel (25, 12) is at 2 * 100 + 20 = 220.
    std::size_t at = std::size_t(y - region.y0) * rw + std::size_t(x - region.x0);
    compositor_.replace_span(target, span, clip, blurred.subspan(at, end - start));
  }
}

}  // namespace tovu_gfx::renderer
