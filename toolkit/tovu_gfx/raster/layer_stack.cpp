/*
 * Keeps a stack of offscreen pixmaps over a target: push and push_cached add one, drawing goes to
 * surface(), and pop blends the innermost into whatever surface() then gives. Plain layers recycle
 * their buffers through a pool, while cached ones go to a returned list for the caller to collect.
 * begin must come before a replay, since it sets the target that the outermost layer blends into.
 */
#include "tovu_gfx/raster/layer_stack.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/raster/blend.h"

namespace tovu_gfx::raster {

PixmapMut borrow(Pixmap& pixmap) {
  return PixmapMut{std::span(pixmap.pixels.data(), std::size_t{pixmap.width} * pixmap.height),
                   pixmap.width, pixmap.width, pixmap.height};
}

void LayerStack::begin(PixmapMut target) {
  // A cached layer's pixmap goes to the pool here too, and its key is dropped.
  while (!open_.empty()) {
    pool_.push_back(std::move(open_.back().pixmap));
    open_.pop_back();
  }
  target_ = target;
}

PixmapMut LayerStack::surface() {
  return open_.empty() ? target_ : borrow(open_.back().pixmap);
}

PixelRect LayerStack::push(const cmd::PushLayer& params, const PixelRect& bounds) {
  PixmapMut parent = surface();
  PixelRect r = bounds.intersect_or_zero(
      {0, 0, static_cast<std::int32_t>(parent.width), static_cast<std::int32_t>(parent.height)});
  Pixmap pixmap;
  if (!pool_.empty()) {
    pixmap = std::move(pool_.back());
    pool_.pop_back();
  }
  pixmap.width = static_cast<std::uint32_t>(r.width());
  pixmap.height = static_cast<std::uint32_t>(r.height());
  // A recycled buffer holds old pixels, so all of it is set to transparent; assign reuses its
  // capacity.
  pixmap.pixels.assign(std::size_t{pixmap.width} * pixmap.height, 0);
  open_.push_back(OpenLayer{params, std::nullopt, std::move(pixmap), r.x0, r.y0});
  return r;
}

void LayerStack::push_cached(const cmd::PushLayer& params, std::uint64_t key, Pixmap&& pixmap,
                             std::int32_t origin_x, std::int32_t origin_y) {
  open_.push_back(OpenLayer{params, key, std::move(pixmap), origin_x, origin_y});
}

bool LayerStack::pop(const ClipMask& clip) {
  if (open_.empty()) return false;
  OpenLayer layer = std::move(open_.back());
  // Popped before surface() is called below, so that surface() gives the parent and not this
  // layer.
  open_.pop_back();
  float opacity = std::clamp(layer.params.opacity, 0.0f, 1.0f);  // NaN stays NaN: nothing
  // Opacity 0.5 gives floor(127.5 + 0.5) = 128. A zero alpha skips the blending, but the pixmap is
  // still handed on below.
  std::uint8_t alpha =
      opacity > 0 ? static_cast<std::uint8_t>(std::floor(opacity * 255.0f + 0.5f)) : 0;
  const PixelRect own{layer.origin_x, layer.origin_y,
                      layer.origin_x + static_cast<std::int32_t>(layer.pixmap.width),
                      layer.origin_y + static_cast<std::int32_t>(layer.pixmap.height)};
  const PixelRect area = own.intersect(clip.bounds);
  if (!area.is_empty() && alpha != 0) {
    PixmapMut parent = surface();
    const std::size_t w = layer.pixmap.width;
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
      const std::uint32_t* src = layer.pixmap.pixels.data() + std::size_t(y - own.y0) * w;
      // Narrowed to the stretch between the first and last pixels with nonzero alpha, so a fully
      // transparent row costs no mask or blend work.
      std::int32_t first = area.x0, last = area.x1;
      while (first < last && (src[first - own.x0] >> 24) == 0) ++first;
      while (last > first && (src[last - 1 - own.x0] >> 24) == 0) --last;
      if (first == last) continue;
      const std::size_t n = static_cast<std::size_t>(last - first);
      if (coverage_.size() < n) coverage_.resize(n);
      std::span<std::uint8_t> cov(coverage_.data(), n);
      std::fill(cov.begin(), cov.end(), alpha);
      clip.apply_row(y, first, cov);
      std::span<std::uint32_t> dst(parent.row(static_cast<std::uint32_t>(y)) + first, n);
      blend_row(dst, std::span(src + (first - own.x0), n), cov, layer.params.blend);
    }
  }
  if (layer.cache_key) {
    returned_.push_back({*layer.cache_key, std::move(layer.pixmap)});
  } else {
    pool_.push_back(std::move(layer.pixmap));
  }
  return true;
}

}  // namespace tovu_gfx::raster
