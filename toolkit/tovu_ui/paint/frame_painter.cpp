#include "tovu_ui/paint/frame_painter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <optional>
#include <type_traits>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/overloaded.h"
#include "tovu_ui/layout_bridge.h"
#include "tovu_ui/paint/editor_painter.h"
#include "tovu_ui/paint/frame_painter/parts.h"
#include "tovu_ui/stop.h"

// Painting a node: its box, border, shadows, content and children, in its layer. Bounding the
// ink for culling is in frame_painter/ink_bounds.cpp; the check that a frame paints as the one
// before is in frame_painter/paints_alike.cpp.
namespace tovu_ui::paint {
namespace {

namespace tl = tovu_text::layout;
using tovu_core::geom::Vec2;
using tovu_gfx::BlendMode;

constexpr float kPi = std::numbers::pi_v<float>;

bool is_empty(const Rect& r) {
  return !(r.max.x > r.min.x) || !(r.max.y > r.min.y);
}

Transform about_centre(const Transform& t, const Rect& r) {
  float cx = (r.min.x + r.max.x) * 0.5f;
  float cy = (r.min.y + r.max.y) * 0.5f;
  return Transform{
      t.a, t.b, t.c, t.d, t.e + cx - (t.a * cx + t.c * cy), t.f + cy - (t.b * cx + t.d * cy)};
}

}  // namespace

tovu_gfx::Path RingCache::ring(const RoundedRect& box, const std::array<float, 4>& widths) {
  const auto bits = [](float a, float b, float c, float d) {
    return std::array{std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b),
                      std::bit_cast<std::uint32_t>(c), std::bit_cast<std::uint32_t>(d)};
  };
  const Key key{bits(box.rect.min.x, box.rect.min.y, box.rect.max.x, box.rect.max.y),
                bits(box.radii[0], box.radii[1], box.radii[2], box.radii[3]),
                bits(widths[0], widths[1], widths[2], widths[3])};
  for (const Entry& e : now_) {
    if (e.key == key) return e.path;
  }
  for (Entry& e : before_) {
    if (e.key != key || now_.size() >= kMaxRings) continue;
    now_.push_back(std::move(e));
    e = std::move(before_.back());
    before_.pop_back();
    return now_.back().path;
  }
  builder_.add_rounded_rect(box);
  add_border_hole(builder_, box, widths);
  tovu_gfx::Path ring = builder_.build();
  ring.fill_rule = tovu_gfx::FillRule::EvenOdd;
  if (now_.size() < kMaxRings) now_.push_back(Entry{key, ring});
  return ring;
}

namespace {

void paint_border(tovu_gfx::Canvas& canvas, RingCache& rings, const Rect& r, const RoundedRect& box,
                  const Rect& padding_rect, const style::Border& border) {
  const auto& w = border.widths;
  if (!border.paint || (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) || is_empty(r)) return;
  if (is_empty(padding_rect)) {
    canvas.fill(*border.paint, box);
  } else if (w[0] == w[1] && w[1] == w[2] && w[2] == w[3]) {
    float h = w[0] / 2;
    canvas.stroke(*border.paint, box.inset(h, h, h, h),
                  tovu_gfx::StrokeStyle{.width = w[0],
                                        .miter_limit = 4,
                                        .cap = tovu_gfx::LineCap::Butt,
                                        .join = tovu_gfx::LineJoin::Miter,
                                        .dash = std::nullopt});
  } else {
    canvas.fill(*border.paint, rings.ring(box, w));
  }
}

// One corner of the hole: `corner` is the outer corner point, (sx, sy) point into the box,
// u the horizontal edge's width, v the vertical one's, `start` the arc's first angle.
void hole_corner(tovu_gfx::PathBuilder& path, bool first, Vec2 corner, float sx, float sy,
                 float radius, float u, float v, float start, float end) {
  (void)end;  // the arcs below reach it through the sweep
  Vec2 inner{corner.x + sx * v, corner.y + sy * u};
  auto point = [&](Vec2 p) {
    if (first) {
      path.move_to(p.x, p.y);
    } else {
      path.line_to(p.x, p.y);
    }
  };
  auto sweep_of = [](float a, float b) {
    float s = std::fmod(b - a + kPi, 2 * kPi);
    if (s < 0) s += 2 * kPi;
    return s - kPi;
  };
  if (!(radius > 0)) return point(inner);
  if (u > 0 && v > 0) {
    float ri = std::max(radius - std::max(u, v), 0.0f);
    if (ri == 0) return point(inner);
    Vec2 c{inner.x + sx * ri, inner.y + sy * ri};
    point({c.x + ri * std::cos(start), c.y + ri * std::sin(start)});
    path.arc(c.x, c.y, ri, start, sweep_of(start, end));
    return;
  }
  float m = std::max(u, v);
  if (m >= radius) return point(inner);
  Vec2 c{corner.x + sx * radius, corner.y + sy * radius};
  float along = std::sqrt(radius * radius - (radius - m) * (radius - m));
  // The arc starts where the non-zero side's inner edge crosses the corner circle and ends at
  // the circle's tangent point on the zero side.
  float a0 = 0;
  float a1 = 0;
  if (u > 0) {
    // Horizontal edge: the crossing lies at y = c.y - sy (R - m).
    Vec2 p{c.x - sx * along, c.y - sy * (radius - m)};
    a0 = std::atan2(p.y - c.y, p.x - c.x);
    a1 = sx > 0 ? kPi : 0;  // tangent on the vertical side
  } else {
    Vec2 p{c.x - sx * (radius - m), c.y - sy * along};
    a0 = std::atan2(p.y - c.y, p.x - c.x);
    a1 = sy > 0 ? -kPi / 2 : kPi / 2;  // tangent on the horizontal side
  }
  // Keep the corner's winding: walk from whichever end the corner order reaches first.
  bool from_start = std::fabs(sweep_of(start, a0)) < std::fabs(sweep_of(start, a1));
  float from = from_start ? a0 : a1;
  float to = from_start ? a1 : a0;
  point({c.x + radius * std::cos(from), c.y + radius * std::sin(from)});
  path.arc(c.x, c.y, radius, from, sweep_of(from, to));
}
tl::LayoutOptions text_options(const style::ResolvedStyle& s, bool wrap, float width) {
  return {.width = std::max(0.0f, width),
          .align = s.text_align,
          .wrap = wrap ? tl::WrapMode::Word : tl::WrapMode::NoWrap,
          .max_lines = s.max_lines,
          .overflow = s.ellipsis ? tl::TextOverflow::Ellipsis : tl::TextOverflow::Clip,
          .direction = tl::TextDirection::Auto};
}

}  // namespace

void paint_backdrop_blur(tovu_gfx::Canvas& canvas, const Rect& rect,
                         const style::ResolvedStyle& style) {
  float radius = style.backdrop_blur * style.opacity;
  if (!(radius > 0) || is_empty(rect)) return;
  canvas.backdrop_blur(RoundedRect::make(rect, style.corner_radii), radius);
}

tovu_gfx::PathBuilder& add_border_hole(tovu_gfx::PathBuilder& path, const RoundedRect& outer,
                                       const std::array<float, 4>& w) {
  const Rect& r = outer.rect;
  const auto& R = outer.radii;
  // top-left, bottom-left, bottom-right, top-right: counter-clockwise on screen
  hole_corner(path, true, r.min, 1, 1, R[0], w[0], w[3], -kPi / 2, kPi);
  hole_corner(path, false, {r.min.x, r.max.y}, 1, -1, R[3], w[2], w[3], kPi, kPi / 2);
  hole_corner(path, false, r.max, -1, -1, R[2], w[2], w[1], kPi / 2, 0);
  hole_corner(path, false, {r.max.x, r.min.y}, -1, 1, R[1], w[0], w[1], 0, -kPi / 2);
  return path.close();
}

void paint_text_shadows(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text,
                        std::span<const style::TextShadow> shadows, const tl::TextLayout& layout,
                        float x, float y) {
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
    if (!(it->color.a > 0)) continue;
    const tovu_gfx::Paint paint = tovu_gfx::Paint::solid(it->color);
    float px = x + it->offset_x;
    float py = y + it->offset_y;
    float sigma = it->blur * 0.5f;
    if (!(sigma > 0)) {
      text.draw_layout_in(canvas, layout, px, py, paint);
      continue;
    }
    canvas.push_layer(std::nullopt, 1, BlendMode::SrcOver);
    text.draw_layout_in(canvas, layout, px, py, paint);
    float pad = 3 * sigma + 2;
    canvas.backdrop_blur(
        RoundedRect::make(
            Rect{{px - pad, py - pad}, {px + layout.width() + pad, py + layout.height() + pad}},
            0.0f),
        sigma);
    canvas.pop_layer();
  }
}

void paint_content(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text, const frame::Node& node,
                   const Rect& rect, const tl::TextLayout* layout, float scale) {
  const style::ResolvedStyle& s = *node.style;
  std::visit(common::Overloaded{
                 [](const frame::content::None&) {},
                 [&](const frame::content::Text& t) {
                   Rect box = content_box(rect, s);
                   std::optional<tl::TextLayout> own;
                   if (!layout) {
                     own = text.layout(t.text, s.text_style(),
                                       text_options(s, t.wrap, box.max.x - box.min.x));
                   }
                   const tl::TextLayout& l = layout ? *layout : *own;
                   // A row's text stands across it as its only child would.
                   if (s.direction == style::Direction::Row &&
                       (s.align_items == style::Align::Center ||
                        s.align_items == style::Align::End)) {
                     // Text taller than the row overflows both ways, as a child would; and
                     // as a child's box, its place is snapped to the pixel grid.
                     const float room = (box.max.y - box.min.y) - l.height();
                     box.min.y = layout_bridge::snap(
                         box.min.y + (s.align_items == style::Align::Center ? room / 2 : room),
                         scale);
                   }
                   if (!s.text_shadows.empty()) {
                     paint_text_shadows(canvas, text, s.text_shadows, l, box.min.x, box.min.y);
                   }
                   text.draw_layout(canvas, l, box.min.x, box.min.y);
                 },
                 [&](const frame::content::Editor& e) {
                   paint_editor(canvas, text, node, e.editor, content_box(rect, s), layout, scale);
                 },
                 [&](const frame::content::Drawing& d) {
                   canvas.push_transform(Transform::translate(rect.min.x, rect.min.y));
                   canvas.append_copies(d.list.commands);
                   canvas.pop_transform();
                 },
                 [&](const frame::content::Icon& i) {
                   i.icon.paint(canvas, content_box(rect, s), s.text_paint);
                 },
             },
             node.content);
}

void FramePainter::paint_subtree(NodeIndex index, std::uint8_t layer) {
  const frame::Node& n = frame_.tree.nodes.at(index);
  const Rect r = frame_.rects.rects.at(index);
  // Skipped for its ink before its node is read: most subtrees skipped (rows scrolled out of
  // view) are then never fetched. Either way nothing is drawn.
  if (index < ink_.size() && ink_[index]) {
    if (const Rect* clip = canvas_.clip_bounds_ref()) {
      if (hidden_by(canvas_.transform_ref(), *ink_[index], *clip)) return;
    }
  }
  if (!(n.style->opacity > 0)) return;
  if (n.enter) {
    const Outer outer{canvas_.current_transform(), canvas_.clip_bounds()};
    paint_entering(index, n, r, layer, outer);
  } else {
    paint_styled(index, n, *n.style, r, layer, nullptr);
  }
}

void FramePainter::paint_entering(NodeIndex index, const frame::Node& n, const Rect& r,
                                  std::uint8_t layer, const Outer& outer) {
  bool enter_transform = false;
  const PresenceLook look = presence_at(n.enter->presence, n.enter->weight, r);
  const float g = look.opacity;
  if (look.transform) {
    canvas_.push_transform(*look.transform);
    enter_transform = true;
  }
  const bool fading_in = g < 1;

  std::optional<style::ResolvedStyle> faded;
  if (fading_in && n.style->backdrop_blur > 0) {
    style::ResolvedStyle weakened = *n.style;
    weakened.opacity *= g;
    paint_backdrop_blur(canvas_, r, weakened);
    faded = *n.style;
    faded->backdrop_blur = 0;
  }
  const style::ResolvedStyle& s = faded ? *faded : *n.style;

  if (fading_in) canvas_.push_layer(std::nullopt, g, BlendMode::SrcOver);
  paint_styled(index, n, s, r, layer, &outer);
  if (fading_in) canvas_.pop_layer();
  if (enter_transform) canvas_.pop_transform();
}

namespace {

// What `canvas` recorded since `mark` for the node `id`: the last frame's capture of the node
// when it drew the same, so a node drawn again unchanged is captured without a copy.
tovu_gfx::DisplayList drawing_since(ExitGhosts& ghosts, const tovu_gfx::Canvas& canvas,
                                    std::size_t mark, Id id) {
  const std::vector<tovu_gfx::DrawCmd>& all = canvas.commands();
  if (mark <= all.size()) {
    const auto drawn = all.begin() + static_cast<std::ptrdiff_t>(mark);
    for (Captured& c : ghosts.previous) {
      if (c.id != id) continue;
      if (c.drawing.scale == canvas.scale() &&
          std::equal(drawn, all.end(), c.drawing.commands.begin(), c.drawing.commands.end())) {
        return std::move(c.drawing);
      }
      break;
    }
  }
  return canvas.recorded_since(mark);
}

}  // namespace

void FramePainter::paint_styled(NodeIndex index, const frame::Node& n,
                                const style::ResolvedStyle& s, const Rect& r, std::uint8_t layer,
                                const Outer* outer) {
  std::size_t mark = 0;
  // Only a capture reads where the parent left the canvas: worked out for it alone.
  std::optional<Outer> here;
  if (s.exit) {
    if (!outer) outer = &here.emplace(Outer{canvas_.current_transform(), canvas_.clip_bounds()});
    mark = canvas_.len();
    id_stack_.push_back(n.id);
  }

  if (s.transform) canvas_.push_transform(about_centre(*s.transform, r));

  const bool layered = s.opacity < 1 || s.isolate;
  // A blur of no radius draws nothing, whatever the opacity: most nodes need no call.
  const bool blurs = s.backdrop_blur != 0;
  if (layered) {
    if (blurs) paint_backdrop_blur(canvas_, r, s);
    canvas_.push_layer(s.isolate ? std::optional<std::uint64_t>(n.id.value) : std::nullopt,
                       s.opacity, BlendMode::SrcOver);
  }

  // Most nodes draw no box of their own: the rounded boxes are made only for one that does.
  const bool boxed = !s.box_shadows.empty() || s.background || s.border.paint || s.clip;
  if (boxed) {
    const RoundedRect box = rounded_box(r, s.corner_radii);
    const auto& w = s.border.widths;
    // The padding box's corners are fitted only for what is cut or shadowed along them: the
    // border needs its edges alone, which inset_box makes the same either way.
    bool inset_shadows = false;
    for (const tovu_gfx::BoxShadow& b : s.box_shadows) inset_shadows = inset_shadows || b.inset;
    const RoundedRect padding_box =
        inset_box(s.clip || inset_shadows ? box : RoundedRect{box.rect, {0, 0, 0, 0}}, w[0], w[1],
                  w[2], w[3]);
    for (auto it = s.box_shadows.rbegin(); it != s.box_shadows.rend(); ++it) {
      if (!it->inset) canvas_.draw_shadow(box, *it);
    }
    if (!layered && blurs) paint_backdrop_blur(canvas_, r, s);
    if (s.background) canvas_.fill(*s.background, box);
    paint_border(canvas_, memory_.lists().rings, r, box, padding_box.rect, s.border);
    for (auto it = s.box_shadows.rbegin(); it != s.box_shadows.rend(); ++it) {
      if (it->inset) canvas_.draw_shadow(padding_box, *it);
    }
    if (s.clip) canvas_.push_clip(padding_box);
  } else if (!layered && blurs) {
    paint_backdrop_blur(canvas_, r, s);
  }

  const tl::TextLayout* layout = nullptr;
  if (index < frame_.text_layouts.size() && frame_.text_layouts[index]) {
    layout = &*frame_.text_layouts[index];
  }
  paint_content(canvas_, text_, n, r, layout, scale_);

  const bool listed = layers_.size() == frame_.tree.nodes.size();
  for (NodeIndex child : n.children) {
    // An index past the end stops the program in `at`, as before.
    const std::uint8_t child_layer =
        listed && child < layers_.size() ? layers_[child] : frame_.tree.nodes.at(child).layer;
    if (child_layer == layer) paint_subtree(child, layer);
  }

  if (s.clip) canvas_.pop_clip();
  if (layered) canvas_.pop_layer();
  if (s.transform) canvas_.pop_transform();

  if (s.exit) {
    id_stack_.pop_back();
    std::optional<Id> parent;
    if (!id_stack_.empty()) parent = id_stack_.back();
    ghosts_.current.push_back(Captured{.parent = parent,
                                       .drawing = drawing_since(ghosts_, canvas_, mark, n.id),
                                       .exit = *s.exit,
                                       .id = n.id,
                                       .transform = outer->transform,
                                       .rect = r,
                                       .clip_bounds = outer->clip,
                                       .layer = layer});
  }
}
PainterMemory::PainterMemory() = default;
PainterMemory::~PainterMemory() = default;
PainterMemory::PainterMemory(PainterMemory&&) noexcept = default;
PainterMemory& PainterMemory::operator=(PainterMemory&&) noexcept = default;

PainterMemory::Lists& PainterMemory::lists() {
  if (!lists_) lists_ = std::make_unique<Lists>();
  return *lists_;
}

void paint_frame(const frame::RetainedFrame& frame, tovu_text::TextContext& text,
                 tovu_gfx::Canvas& canvas, ExitGhosts& ghosts, PainterMemory& memory, float scale) {
  PainterMemory::Lists& kept = memory.lists();
  FramePainter painter(frame, text, canvas, ghosts, memory, scale);
  gather(frame, *kept.gathering, kept.ink, &kept.roots, &kept.layers);
  painter.cull_with(kept.ink, kept.layers);
  for (std::uint8_t layer = 0; layer < kLayers; ++layer) {
    for (const LayerRoot& root : kept.roots) {
      if (root.layer == layer) painter.paint_subtree(root.node, layer);
    }
    ghosts.paint_layer(canvas, layer);
  }
  ghosts.end_frame();
  kept.rings.end_frame();
}

}  // namespace tovu_ui::paint
