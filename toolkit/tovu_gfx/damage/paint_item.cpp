/*
 * Walks a command list and records where each visible drawing command lands, under which context
 * hash, and how much must be redrawn if part of it is. `collect` keeps a stack of enclosing state
 * in step with the walk's pushes and pops. `paint_items` pairs the footprints with their commands,
 * while `starts_opaque` tells whether the first command covers the whole surface.
 */
#include "tovu_gfx/damage/paint_item.h"

#include "tovu_gfx/damage/context_hash.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/overloaded.h"
#include "tovu_gfx/raster/analytic_border.h"
#include "tovu_gfx/raster/backdrop_region.h"
#include "tovu_gfx/raster/footprint_walk.h"

namespace tovu_gfx::damage {

namespace {

bool shape_is_exact(const Shape& shape, const Transform& t) {
  // Rotation or skew rules out the closed form. Rounded rectangles also need one positive scale,
  // since 2 by 3 would make round corners elliptical.
  const bool axis_aligned = t.b == 0 && t.c == 0;
  return std::visit(Overloaded{
                        [&](const Rect&) { return axis_aligned; },
                        [&](const Ellipse&) { return axis_aligned; },
                        [&](const RoundedRect&) { return axis_aligned && t.a > 0 && t.a == t.d; },
                        [](const Path&) { return false; },
                    },
                    shape.base());
}

// Whether the renderer computes the command's coverage in closed form rather than through
// the path rasteriser.
bool edges_are_exact(const DrawCmd& command, const Transform& t) {
  if (const auto* f = std::get_if<cmd::Fill>(&command)) return shape_is_exact(f->shape, t);
  if (const auto* s = std::get_if<cmd::Stroke>(&command)) {
    return raster::AnalyticBorder::make(s->shape, s->style, t).has_value();
  }
  return true;
}

std::optional<BackdropSample> sample_of(const cmd::BackdropBlur& blur, const Transform& t,
                                        const PixelRect& surface, std::size_t layer_depth) {
  std::optional<raster::BackdropRead> read = raster::backdrop_region(blur, t, surface);
  if (!read) return std::nullopt;
  // Depth 0 means no layer push encloses the blur.
  return BackdropSample{read->region, layer_depth == 0};
}

}  // namespace

void FootprintCollector::collect(std::span<const DrawCmd> commands, const Transform& base,
                                 const PixelRect& surface, std::vector<ItemFootprint>& out) {
  out.clear();
  walk_.reset(base, surface);
  // The bottom entry is not popped below, so `back()` stays valid even with surplus pops.
  stack_.assign(1, Enclosing{});
  for (std::size_t n = 0; n < commands.size(); ++n) {
    const DrawCmd& command = commands[n];
    // Both are read before the step, because a push changes the walk's transform and a clip shape
    // is judged under the one in force before it.
    const Transform t = walk_.transform();
    const Enclosing e = stack_.back();
    raster::WalkStep step = walk_.step(command);
    if (step.kind != raster::WalkStep::Kind::Drawn) {
      bool push_layer = std::holds_alternative<cmd::PushLayer>(command);
      if (push_layer || std::holds_alternative<cmd::PushTransform>(command) ||
          std::holds_alternative<cmd::PushClip>(command)) {
        Enclosing next{e.rect, extend(e.hash, command), e.layer_depth + (push_layer ? 1 : 0)};
        if (const auto* clip = std::get_if<cmd::PushClip>(&command)) {
          // Contents of an inexact clip must be redrawn across the whole clip, joined with what
          // outer clips already demand. The walk's clip already includes this push here.
          if (!shape_is_exact(clip->shape, t)) next.rect = walk_.clip().union_with(e.rect);
        }
        stack_.push_back(next);
      } else if (stack_.size() > 1) {
        stack_.pop_back();
      }
      continue;
    }
    // Invisible commands leave no item, so item positions and command indices differ; `n` is
    // stored for that reason.
    if (step.rect.is_empty()) continue;
    ItemFootprint item{step.rect, e.hash, n, std::nullopt, std::nullopt};
    // Exact edges add no demand of their own. If no enclosing clip makes one either, the rectangle
    // is empty and the item may be redrawn in part.
    PixelRect repaint = edges_are_exact(command, t) ? e.rect : step.rect.union_with(e.rect);
    if (!repaint.is_empty()) item.repaint = repaint;
    if (const auto* blur = std::get_if<cmd::BackdropBlur>(&command)) {
      item.backdrop = sample_of(*blur, t, surface, e.layer_depth);
    }
    out.push_back(item);
  }
}

std::vector<PaintItem> paint_items(const DisplayList& list, const PixelRect& surface) {
  FootprintCollector collector;
  std::vector<ItemFootprint> footprints;
  collector.collect(list.commands, Transform::scale(list.scale), surface, footprints);
  std::vector<PaintItem> items;
  items.reserve(footprints.size());
  for (const ItemFootprint& f : footprints) items.push_back({f, list.commands[f.index]});
  return items;
}

bool starts_opaque(std::span<const DrawCmd> commands, float scale, const PixelRect& surface) {
  if (commands.empty()) return false;
  const DrawCmd& first = commands.front();
  // Counts whatever the clear colour is.
  if (std::holds_alternative<cmd::Clear>(first)) return true;
  const auto* fill = std::get_if<cmd::Fill>(&first);
  if (!fill) return false;
  const auto* color = std::get_if<Color>(&fill->paint.source);
  // Written as negations so that a NaN alpha or opacity fails too.
  if (!color || !(color->a >= 1) || !(fill->paint.opacity >= 1) ||
      fill->paint.blend != BlendMode::SrcOver) {
    return false;
  }
  Rect r;
  if (const auto* rect = std::get_if<Rect>(&fill->shape)) {
    r = *rect;
  } else if (const auto* rr = std::get_if<RoundedRect>(&fill->shape)) {
    for (float radius : rr->radii) {
      // A rounded corner would leave surface pixels uncovered.
      if (radius != 0) return false;
    }
    r = rr->rect;
  } else {
    return false;
  }
  float s = scale;
  // At scale 2 a rectangle from (0, 0) to (400, 300) just covers an 800 × 600 surface; at 1.5 it
  // reaches only 600 across and fails.
  return s * r.min.x <= 0 && s * r.min.y <= 0 && s * r.max.x >= float(surface.x1) &&
         s * r.max.y >= float(surface.y1);
}

}  // namespace tovu_gfx::damage
