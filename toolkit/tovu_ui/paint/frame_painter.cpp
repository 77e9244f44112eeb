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
#include "tovu_ui/stop.h"

namespace tovu_ui::paint {
namespace {

namespace tl = tovu_text::layout;
using tovu_core::geom::Vec2;
using tovu_gfx::BlendMode;

constexpr std::uint8_t kLayers = 7;
constexpr float kPi = std::numbers::pi_v<float>;

Rect content_box(const Rect& r, const style::ResolvedStyle& s) {
  const auto& b = s.border.widths;
  const auto& p = s.padding;
  return Rect{{r.min.x + b[3] + p[3], r.min.y + b[0] + p[0]},
              {r.max.x - b[1] - p[1], r.max.y - b[2] - p[2]}};
}

bool is_empty(const Rect& r) {
  return !(r.max.x > r.min.x) || !(r.max.y > r.min.y);
}

Transform about_centre(const Transform& t, const Rect& r) {
  float cx = (r.min.x + r.max.x) * 0.5f;
  float cy = (r.min.y + r.max.y) * 0.5f;
  return Transform{
      t.a, t.b, t.c, t.d, t.e + cx - (t.a * cx + t.c * cy), t.f + cy - (t.b * cx + t.d * cy)};
}

// Rings of unequal border widths by box and widths, exactly (bit for bit). The same box comes
// back frame after frame, so its ring is shared from the last frame instead of built and
// allocated again; rings not drawn in a frame are let go at the end of the next.
class RingCache {
 public:
  tovu_gfx::Path ring(const RoundedRect& box, const std::array<float, 4>& widths);
  void end_frame() {
    before_.swap(now_);
    now_.clear();
  }

 private:
  using Key = std::array<std::uint32_t, 12>;
  struct Entry {
    Key key;
    tovu_gfx::Path path;
  };
  // Enough for any screen; past it a ring is built every time, as without the cache.
  static constexpr std::size_t kMaxRings = 64;

  std::vector<Entry> now_;
  std::vector<Entry> before_;
  tovu_gfx::PathBuilder builder_;
};

tovu_gfx::Path RingCache::ring(const RoundedRect& box, const std::array<float, 4>& widths) {
  const float fields[12] = {box.rect.min.x, box.rect.min.y, box.rect.max.x, box.rect.max.y,
                            box.radii[0],   box.radii[1],   box.radii[2],   box.radii[3],
                            widths[0],      widths[1],      widths[2],      widths[3]};
  Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::bit_cast<std::uint32_t>(fields[i]);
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

// Kept per thread, as the painter's other lists are.
RingCache& ring_cache() {
  thread_local RingCache cache;
  return cache;
}

void paint_border(tovu_gfx::Canvas& canvas, const Rect& r, const RoundedRect& box,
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
    canvas.fill(*border.paint, ring_cache().ring(box, w));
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

Rect inflate(const Rect& r, float d) {
  return {{r.min.x - d, r.min.y - d}, {r.max.x + d, r.max.y + d}};
}

// Inlined: bounding calls it for nearly every node, and a call costs more than its body.
[[gnu::always_inline]] inline Rect unite(const Rect& a, const Rect& b) {
  return {{float_min(a.min.x, b.min.x), float_min(a.min.y, b.min.y)},
          {float_max(a.max.x, b.max.x), float_max(a.max.y, b.max.y)}};
}

// In one sum: an infinity or a NaN makes its difference with itself NaN.
[[gnu::always_inline]] inline bool finite(const Rect& r) {
  return (r.min.x - r.min.x) + (r.min.y - r.min.y) + (r.max.x - r.max.x) + (r.max.y - r.max.y) == 0;
}

// unite for operands known to hold no NaN, where float_min and float_max are plain comparisons.
[[gnu::always_inline]] inline Rect unite_finite(const Rect& a, const Rect& b) {
  auto lo = [](float x, float y) { return x < y ? x : y; };
  auto hi = [](float x, float y) { return x > y ? x : y; };
  return {{lo(a.min.x, b.min.x), lo(a.min.y, b.min.y)},
          {hi(a.max.x, b.max.x), hi(a.max.y, b.max.y)}};
}

Rect padding_box_of(const Rect& r, const style::ResolvedStyle& s) {
  const auto& w = s.border.widths;
  return {{r.min.x + w[3], r.min.y + w[0]}, {r.max.x - w[1], r.max.y - w[2]}};
}

// The node's own drawing, its children aside; none when it cannot be bounded here. `kShortcut`
// leaves out the bounding of content a clip keeps inside the box's own ink, as it adds nothing
// (most nodes are clipped labels); without it every part is bounded, the plain route.
template <bool kShortcut>
std::optional<Rect> own_ink(const frame::Node& n, const Rect& given, const tl::TextLayout* layout,
                            const Vec2* layout_size) {
  const style::ResolvedStyle& s = *n.style;
  if (n.enter || s.transform || s.exit ||
      std::holds_alternative<frame::content::Drawing>(n.content) ||
      std::holds_alternative<frame::content::Editor>(n.content) || !finite(given)) {
    return std::nullopt;
  }
  const Rect r{{float_min(given.min.x, given.max.x), float_min(given.min.y, given.max.y)},
               {float_max(given.min.x, given.max.x), float_max(given.min.y, given.max.y)}};
  // A border is stroked inside the box, but a box too small for it may be drawn past its edge.
  const auto& bw = s.border.widths;
  Rect ink = inflate(r, 1 + float_max(float_max(std::fabs(bw[0]), std::fabs(bw[1])),
                                      float_max(std::fabs(bw[2]), std::fabs(bw[3]))));
  for (const tovu_gfx::BoxShadow& b : s.box_shadows) {
    if (b.inset) continue;
    const Rect moved{{r.min.x + b.offset.x, r.min.y + b.offset.y},
                     {r.max.x + b.offset.x, r.max.y + b.offset.y}};
    ink = unite(ink, inflate(moved, 3 * std::fabs(b.blur) + std::fabs(b.spread) + 1));
  }
  if constexpr (kShortcut) {
    const bool text = std::holds_alternative<frame::content::Text>(n.content);
    if (s.clip && (text || std::holds_alternative<frame::content::Icon>(n.content))) {
      if (text && !layout) return std::nullopt;
      // Content is cut to this clip, when it is not empty; inside the ink it changes nothing.
      const Rect clip = inflate(padding_box_of(given, s), 1);
      if (clip.min.x < clip.max.x && clip.min.y < clip.max.y && clip.min.x >= ink.min.x &&
          clip.min.y >= ink.min.y && clip.max.x <= ink.max.x && clip.max.y <= ink.max.y) {
        if (!finite(ink)) return std::nullopt;
        return ink;
      }
    }
  }
  std::optional<Rect> content;
  if (std::holds_alternative<frame::content::Text>(n.content)) {
    if (!layout) return std::nullopt;
    // Lines run down from the content box's top; aligned or right-to-left lines may start left
    // of it, and glyphs reach past their line boxes.
    const Rect box = content_box(given, s);
    const Vec2 size = layout_size ? *layout_size : Vec2{layout->width(), layout->height()};
    const float w = std::fabs(size.x);
    const float h = float_max(std::fabs(size.y), std::fabs(box.max.y - box.min.y));
    const float left = float_min(box.min.x, box.max.x) - w;
    const float right = float_max(box.min.x, box.max.x) + w;
    Rect text = inflate({{left, box.min.y - h}, {right, box.min.y + h}}, 2 * s.font_size + 2);
    Rect with_shadows = text;
    for (const style::TextShadow& t : s.text_shadows) {
      const Rect moved{{text.min.x + t.offset_x, text.min.y + t.offset_y},
                       {text.max.x + t.offset_x, text.max.y + t.offset_y}};
      with_shadows = unite(with_shadows, inflate(moved, 3 * std::fabs(t.blur) + 2));
    }
    content = with_shadows;
  } else if (std::holds_alternative<frame::content::Icon>(n.content)) {
    const Rect box = content_box(given, s);
    content = inflate({{float_min(box.min.x, box.max.x), float_min(box.min.y, box.max.y)},
                       {float_max(box.min.x, box.max.x), float_max(box.min.y, box.max.y)}},
                      1);
  }
  if (content && s.clip) {
    const Rect clip = inflate(padding_box_of(given, s), 1);
    if (clip.min.x < clip.max.x && clip.min.y < clip.max.y) content = content->intersect(clip);
  }
  if (content && content->min.x < content->max.x && content->min.y < content->max.y) {
    ink = unite(ink, *content);
  }
  if (!finite(ink)) return std::nullopt;
  return ink;
}

// The border's reach past the box as own_ink takes it: 1 and the widest width, NaNs lost as
// float_max loses them. Without a NaN the fold is plain comparisons.
[[gnu::always_inline]] inline float border_reach(const std::array<float, 4>& w) {
  const float a = std::fabs(w[0]), b = std::fabs(w[1]), c = std::fabs(w[2]), d = std::fabs(w[3]);
  if (a + b + c + d != a + b + c + d) return 1 + float_max(float_max(a, b), float_max(c, d));
  auto hi = [](float x, float y) { return x > y ? x : y; };
  return 1 + hi(hi(a, b), hi(c, d));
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

namespace {

// What the bottom-up half of bounding needs of a node, taken on the one walk down so that the
// walk up reads no node again (a node is 512 bytes; the fields lie on several lines).
struct InkLink {
  Rect clip;  // what the node's clip leaves of its children's ink, when `cuts`
  NodeIndex parent = 0;
  bool has_parent = false;  // a parent before it
  bool cuts = false;
  bool keep = false;       // an exit motion inside: never skipped
  std::uint8_t layer = 0;  // the node's, for finding its children's layer roots here
};

// A root of a layer: no parent, or a parent painted in another layer.
struct LayerRoot {
  NodeIndex node;
  std::uint8_t layer;
};

constexpr std::size_t kNoContent = 0, kTextContent = 1, kIconContent = 4;
static_assert(std::is_same_v<std::variant_alternative_t<kNoContent, frame::NodeContent>,
                             frame::content::None>);
static_assert(std::is_same_v<std::variant_alternative_t<kTextContent, frame::NodeContent>,
                             frame::content::Text>);
static_assert(std::is_same_v<std::variant_alternative_t<kIconContent, frame::NodeContent>,
                             frame::content::Icon>);

// What bounding reads of a look, worked out once for all the nodes sharing it: many nodes share
// a look (every cell of a table). Only for one walk: a look kept at the same address may be
// another by the next frame.
struct LookInk {
  // Added to a box's edges (min x, min y, max x, max y) they give its padding box, and the
  // reach its border's ink: the subtractions as additions of the negated widths, the same bits.
  alignas(16) std::array<float, 4> insets{};  // left, top, -right, -bottom widths
  alignas(16) std::array<float, 4> reach{};   // -d, -d, d, d with d = border_reach(widths)
  // Added after `insets` they give the content box: left, top, -right, -bottom padding.
  alignas(16) std::array<float, 4> padding{};
  float text_reach = 0;  // how far glyphs reach past their lines: 2 font sizes and 2
  // Bit k set: a node of content alternative k takes the short route of bounding (no
  // transform, exit or box shadow; and nothing, or text or an icon cut to a clip).
  std::uint8_t short_kinds = 0;
  bool clips = false;  // a clip and no transform
  bool exit = false;
  // Text takes the short route of unclipped text: no transform, exit, clip, box or text shadow.
  bool plain_text = false;
};

class LookInks {
 public:
  // The keys alone are cleared: a small list, where clearing the entries would fetch them all.
  void clear() { keys_.fill(nullptr); }
  [[gnu::always_inline]] const LookInk& of(const style::ResolvedStyle* look) {
    const std::size_t k = slot(look);
    LookInk& e = looks_[k];
    if (keys_[k] != look) {
      keys_[k] = look;
      fill(e, look);
    }
    return e;
  }

 private:
  // Room for the looks of a screen with few sharing a slot: the main screen has over a hundred, and
  // two sharing a slot cost working one out again each time the other was last.
  static constexpr std::size_t kSlots = 256;
  static std::size_t slot(const void* look) {
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(look));
    return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> 56);
  }
  [[gnu::always_inline]] static void fill(LookInk& e, const style::ResolvedStyle* look) {
    const style::ResolvedStyle& s = *look;
    const auto& w = s.border.widths;
    const float d = border_reach(w);
    e.insets = {w[3], w[0], -w[1], -w[2]};
    e.reach = {-d, -d, d, d};
    e.clips = s.clip && !s.transform;
    e.exit = s.exit.has_value();
    e.short_kinds = 0;
    e.plain_text = false;
    if (!s.transform && !s.exit && s.box_shadows.empty()) {
      e.short_kinds = 1u << kNoContent;
      if (e.clips) e.short_kinds |= (1u << kTextContent) | (1u << kIconContent);
      if (!s.clip && s.text_shadows.empty()) {
        const auto& p = s.padding;
        e.padding = {p[3], p[0], -p[1], -p[2]};
        e.text_reach = 2 * s.font_size + 2;
        e.plain_text = true;
      }
    }
  }
  std::array<const style::ResolvedStyle*, kSlots> keys_{};
  std::array<LookInk, kSlots> looks_;
};

// The lanes below load and store a box as its four floats in order.
static_assert(sizeof(Rect) == 4 * sizeof(float) && offsetof(Rect, max) == 2 * sizeof(float));

// The clip a node hands its children, inflate(padding_box_of(rect, s), 1), in `clip`; whether it
// is finite and not empty. Bit for bit as the plain route makes it.
[[gnu::always_inline]] inline bool children_clip(const Rect& rect, const LookInk& look,
                                                 Rect& clip) {
#if defined(__SSE2__)
  const __m128 c =
      _mm_add_ps(_mm_add_ps(_mm_loadu_ps(&rect.min.x), _mm_load_ps(look.insets.data())),
                 _mm_setr_ps(-1, -1, 1, 1));
  _mm_storeu_ps(&clip.min.x, c);
  // (x - x) is 0 only for a finite x; min below max only where neither is NaN.
  const int finite = _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(c, c), _mm_setzero_ps()));
  const int open = _mm_movemask_ps(_mm_cmplt_ps(c, _mm_movehl_ps(c, c)));
  return finite == 15 && (open & 3) == 3;
#else
  const auto& w = look.insets;
  clip = {{(rect.min.x + w[0]) + -1.0f, (rect.min.y + w[1]) + -1.0f},
          {(rect.max.x + w[2]) + 1.0f, (rect.max.y + w[3]) + 1.0f}};
  return finite(clip) && clip.min.x < clip.max.x && clip.min.y < clip.max.y;
#endif
}

// own_ink<true> of a finite box taking the short route: the box and its border's reach, when
// nothing is drawn in it or what is (`clip` given) is cut to a clip inside that ink. False
// when the content may reach further; else `ink` is set (none when the ink is not finite).
[[gnu::always_inline]] inline bool short_own_ink(const Rect& rect, const LookInk& look,
                                                 const Rect* clip, std::optional<Rect>& ink) {
#if defined(__SSE2__)
  const __m128 r = _mm_loadu_ps(&rect.min.x);
  const __m128 swapped = _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2));
  // min x, min y from lo(min, max); max x, max y from hi(min, max): minps and maxps answer
  // a < b ? a : b and a > b ? a : b, the operand order kept.
  const __m128 lo = _mm_min_ps(r, swapped);
  const __m128 hi = _mm_max_ps(swapped, r);
  const __m128 own =
      _mm_add_ps(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 2, 1, 0)), _mm_load_ps(look.reach.data()));
  if (clip) {
    const __m128 c = _mm_loadu_ps(&clip->min.x);
    const int open = _mm_movemask_ps(_mm_cmplt_ps(c, _mm_movehl_ps(c, c)));
    // own min <= clip min and clip max <= own max, in one comparison.
    const int inside =
        _mm_movemask_ps(_mm_cmple_ps(_mm_shuffle_ps(own, c, _MM_SHUFFLE(3, 2, 1, 0)),
                                     _mm_shuffle_ps(c, own, _MM_SHUFFLE(3, 2, 1, 0))));
    if ((open & 3) != 3 || inside != 15) return false;
  }
  if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(own, own), _mm_setzero_ps())) == 15) {
    ink.emplace();
    _mm_storeu_ps(&ink->min.x, own);
  } else {
    ink.reset();
  }
  return true;
#else
  // float_min and float_max of finite numbers are plain comparisons.
  auto lo = [](float a, float b) { return a < b ? a : b; };
  auto hi = [](float a, float b) { return a > b ? a : b; };
  const auto& d = look.reach;
  const Rect own{{lo(rect.min.x, rect.max.x) + d[0], lo(rect.min.y, rect.max.y) + d[1]},
                 {hi(rect.min.x, rect.max.x) + d[2], hi(rect.min.y, rect.max.y) + d[3]}};
  if (clip) {
    const Rect& c = *clip;
    if (!(c.min.x < c.max.x && c.min.y < c.max.y && c.min.x >= own.min.x && c.min.y >= own.min.y &&
          c.max.x <= own.max.x && c.max.y <= own.max.y)) {
      return false;
    }
  }
  if (finite(own)) {
    ink = own;
  } else {
    ink.reset();
  }
  return true;
#endif
}

// own_ink<true> of a finite box holding laid-out text of `size` whose look takes the plain text
// route: the box's ink and the lines' reach, folded as own_ink folds them.
[[gnu::always_inline]] inline void text_own_ink(const Rect& given, const LookInk& look, Vec2 size,
                                                std::optional<Rect>& out) {
  // float_min and float_max of finite numbers are plain comparisons.
  auto lo = [](float a, float b) { return a < b ? a : b; };
  auto hi = [](float a, float b) { return a > b ? a : b; };
  const auto& d = look.reach;
  Rect ink{{lo(given.min.x, given.max.x) + d[0], lo(given.min.y, given.max.y) + d[1]},
           {hi(given.min.x, given.max.x) + d[2], hi(given.min.y, given.max.y) + d[3]}};
  const auto& b = look.insets;
  const auto& p = look.padding;
  const Rect box{{(given.min.x + b[0]) + p[0], (given.min.y + b[1]) + p[1]},
                 {(given.max.x + b[2]) + p[2], (given.max.y + b[3]) + p[3]}};
  const float w = std::fabs(size.x);
  const float h = float_max(std::fabs(size.y), std::fabs(box.max.y - box.min.y));
  const float t = look.text_reach;
  const Rect text{{(float_min(box.min.x, box.max.x) - w) - t, (box.min.y - h) - t},
                  {(float_max(box.min.x, box.max.x) + w) + t, (box.min.y + h) + t}};
  if (text.min.x < text.max.x && text.min.y < text.max.y) ink = unite(ink, text);
  if (finite(ink)) {
    out = ink;
  } else {
    out.reset();
  }
}

[[gnu::always_inline]] inline bool finite_box(const Rect& r) {
#if defined(__SSE2__)
  const __m128 v = _mm_loadu_ps(&r.min.x);
  return _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps())) == 15;
#else
  return finite(r);
#endif
}

// ink_bounds and, when `roots` is given, every layer's roots in node order, in one walk over the
// nodes.
void gather(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out,
            std::vector<LayerRoot>* roots, std::vector<std::uint8_t>* layers = nullptr) {
  const auto& nodes = frame.tree.nodes;
  const std::size_t n = nodes.size();
  const bool bounded = frame.rects.rects.size() == n;
  if (roots) roots->clear();
  if (layers) layers->clear();
  if (!bounded) {
    out.assign(n, std::nullopt);
    if (!roots) return;
    for (std::size_t i = 0; i < n; ++i) {
      const frame::Node& node = nodes[i];
      const std::optional<NodeIndex> parent = node.parent;
      if (node.layer < kLayers && (!parent || nodes.at(*parent).layer != node.layer)) {
        roots->push_back({static_cast<NodeIndex>(i), node.layer});
      }
    }
    return;
  }
  // Every entry is written below.
  out.resize(n);
  // Kept from frame to frame so that a warm frame allocates none.
  thread_local std::vector<InkLink> links;
  thread_local LookInks looks;
  links.resize(n);
  looks.clear();
  const bool sized = frame.text_sizes.size() == n && frame.text_layouts.size() == n;
  const std::size_t laid_out = frame.text_layouts.size();
  const frame::Node* const node_at = nodes.data();
  const Rect* const rect_at = frame.rects.rects.data();
  InkLink* const link_at = links.data();
  std::optional<Rect>* const out_at = out.data();
  if (layers) layers->resize(n);
  std::uint8_t* const layer_at = layers ? layers->data() : nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const frame::Node& node = node_at[i];
    const LookInk& look = looks.of(&*node.style);
    const std::optional<NodeIndex> parent = node.parent;
    const std::uint8_t layer = node.layer;
    InkLink& link = link_at[i];
    link.layer = layer;
    if (layer_at) layer_at[i] = layer;
    if (roots && layer < kLayers) {
      // A parent before the node has its layer in its link already.
      if (!parent || (*parent < i ? link_at[*parent].layer : nodes.at(*parent).layer) != layer) {
        roots->push_back({static_cast<NodeIndex>(i), layer});
      }
    }
    const Rect& rect = rect_at[i];
    link.keep = i > 0 && look.exit;
    link.has_parent = parent && *parent < i;
    link.parent = parent ? *parent : 0;
    // Made only for a node that clips: only such a node takes it below.
    Rect clip;
    link.cuts = look.clips && children_clip(rect, look, clip);
    if (link.cuts) link.clip = clip;
    const std::size_t kind = node.content.index();
    std::optional<Rect>& ink = out_at[i];
    if (((look.short_kinds >> kind) & 1) && !node.enter && finite_box(rect)) {
      // Only text asks whether it has a layout: the list is another line per node.
      if (kind == kTextContent && !(i < laid_out && frame.text_layouts[i])) {
        ink.reset();
        continue;
      }
      if (short_own_ink(rect, look, kind == kNoContent ? nullptr : &clip, ink)) continue;
    }
    const bool has_layout = kind == kTextContent && i < laid_out && frame.text_layouts[i];
    const tl::TextLayout* layout = has_layout ? &*frame.text_layouts[i] : nullptr;
    if (kind == kTextContent && look.plain_text && !node.enter && finite_box(rect)) {
      if (!layout) {
        ink.reset();
      } else {
        text_own_ink(rect, look,
                     sized ? frame.text_sizes[i] : Vec2{layout->width(), layout->height()}, ink);
      }
      continue;
    }
    ink = own_ink<true>(node, rect, layout, sized ? &frame.text_sizes[i] : nullptr);
  }
  // Children come after their parents: from the last node back, each hands its parent its ink,
  // cut to the parent's clip. A subtree with an exit motion is never skipped.
  for (std::size_t i = n; i-- > 1;) {
    const InkLink& link = link_at[i];
    if (!link.has_parent) continue;
    const NodeIndex p = link.parent;
    InkLink& up = link_at[p];
    if (link.keep) {
      up.keep = true;
      out_at[p].reset();
    }
    if (!out_at[p]) continue;
    std::optional<Rect> child = out_at[i];
    bool cut = false;
    if (up.cuts) {
      child = child ? child->intersect(up.clip) : up.clip;
      cut = true;
    }
    if (!child) {
      out_at[p].reset();
    } else if (!cut || (child->min.x < child->max.x && child->min.y < child->max.y)) {
      // What the clip cuts away entirely adds nothing. Every bound is finite here: own ink is
      // only ever kept finite, and so are the clips.
      out_at[p] = unite_finite(*out_at[p], *child);
    }
  }
  // A kept node's ink is none already: an exit motion of its own leaves its own ink unknown,
  // and a kept child reset it above, after which nothing is united into it.
}

}  // namespace

void ink_bounds(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out) {
  gather(frame, out, nullptr);
}

void ink_bounds_plain(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out) {
  const auto& nodes = frame.tree.nodes;
  const std::size_t n = nodes.size();
  out.assign(n, std::nullopt);
  if (frame.rects.rects.size() != n) return;
  // Sizes made with the layouts spare reading each layout (cold for text nobody sees).
  const bool sized = frame.text_sizes.size() == n && frame.text_layouts.size() == n;
  for (std::size_t i = 0; i < n; ++i) {
    const tl::TextLayout* layout = nullptr;
    if (i < frame.text_layouts.size() && frame.text_layouts[i]) layout = &*frame.text_layouts[i];
    out[i] = own_ink<false>(nodes[i], frame.rects.rects[i], layout,
                            sized ? &frame.text_sizes[i] : nullptr);
  }
  // Children come after their parents: from the last node back, each hands its parent its ink,
  // cut to the parent's clip. A subtree with an exit motion is never skipped.
  // Kept from frame to frame so that a warm frame allocates none.
  thread_local std::vector<bool> keep;
  keep.assign(n, false);
  for (std::size_t i = n; i-- > 1;) {
    if (nodes[i].style->exit) keep[i] = true;
    const std::optional<NodeIndex> parent = nodes[i].parent;
    if (!parent || *parent >= i) continue;
    const NodeIndex p = *parent;
    if (keep[i]) {
      keep[p] = true;
      out[p].reset();
    }
    if (!out[p]) continue;
    std::optional<Rect> child = out[i];
    const style::ResolvedStyle& ps = *nodes[p].style;
    bool cut = false;
    if (ps.clip && !ps.transform) {
      const Rect clip = inflate(padding_box_of(frame.rects.rects[p], ps), 1);
      if (finite(clip) && clip.min.x < clip.max.x && clip.min.y < clip.max.y) {
        child = child ? child->intersect(clip) : clip;
        cut = true;
      }
    }
    if (!child) {
      out[p].reset();
    } else if (!cut || (child->min.x < child->max.x && child->min.y < child->max.y)) {
      // What the clip cuts away entirely adds nothing.
      out[p] = unite(*out[p], *child);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) out[i].reset();
  }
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
    paint_border(canvas_, r, box, padding_box.rect, s.border);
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
                                       .drawing = canvas_.recorded_since(mark),
                                       .exit = *s.exit,
                                       .id = n.id,
                                       .transform = outer->transform,
                                       .rect = r,
                                       .clip_bounds = outer->clip,
                                       .layer = layer});
  }
}

namespace {

// content == content, with no content and text, most nodes', compared without a visit.
bool same_content(const frame::NodeContent& a, const frame::NodeContent& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == kNoContent) return true;
  if (a.index() == kTextContent) {
    const auto& x = *std::get_if<frame::content::Text>(&a);
    const auto& y = *std::get_if<frame::content::Text>(&b);
    return x.wrap == y.wrap && x.text == y.text;
  }
  return a == b;
}

}  // namespace

bool paints_alike(const frame::RetainedFrame& now, const frame::RetainedFrame& before,
                  const style::ResolveMemo& memo) {
  const frame::NodeList& a = now.tree.nodes;
  const frame::NodeList& b = before.tree.nodes;
  const std::size_t n = a.size();
  if (b.size() != n) return false;
  // Places and text extents bit for bit: equal numbers of another sign or NaN may draw otherwise.
  const auto same_bits = [](const auto& x, const auto& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  const std::size_t laid_out = now.text_layouts.size();
  if (!same_bits(now.rects.rects, before.rects.rects) ||
      !same_bits(now.text_sizes, before.text_sizes) || before.text_layouts.size() != laid_out) {
    return false;
  }
  // Many nodes share a look (a table's cells): a pair found alike is remembered by the new
  // look's address, so most nodes compare two addresses.
  struct Pair {
    const style::ResolvedStyle* now = nullptr;
    const style::ResolvedStyle* before = nullptr;
  };
  std::array<Pair, 256> alike{};
  for (std::size_t i = 0; i < n; ++i) {
    const frame::Node& x = a[i];
    const frame::Node& y = b[i];
    if (x.id != y.id || x.parent != y.parent || x.layer != y.layer || x.enter || y.enter) {
      return false;
    }
    const style::ResolvedStyle* s = &*x.style;
    const style::ResolvedStyle* t = &*y.style;
    const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s));
    Pair& pair = alike[(at * 0x9E3779B97F4A7C15ull) >> 56];
    if (pair.now != s || pair.before != t) {
      // One address in both frames tells nothing of what it held before, but for a stable look.
      if (s->exit || (s == t ? !memo.is_stable(s) : !(*s == *t))) return false;
      pair = {s, t};
    }
    if (x.children != y.children || !same_content(x.content, y.content)) return false;
    if (i < laid_out) {
      // A layout handed on from frame to frame shares its data; one made again is drawn again.
      const std::optional<tl::TextLayout>& p = now.text_layouts[i];
      const std::optional<tl::TextLayout>& q = before.text_layouts[i];
      if (p.has_value() != q.has_value() || (p && &p->data() != &q->data())) return false;
    }
  }
  // Layouts past the nodes draw nothing.
  return true;
}

void paint_frame(const frame::RetainedFrame& frame, tovu_text::TextContext& text,
                 tovu_gfx::Canvas& canvas, ExitGhosts& ghosts, float scale) {
  FramePainter painter(frame, text, canvas, ghosts, scale);
  // Kept from frame to frame so that a warm frame allocates none.
  thread_local std::vector<std::optional<Rect>> ink;
  thread_local std::vector<LayerRoot> roots;
  thread_local std::vector<std::uint8_t> layers;
  gather(frame, ink, &roots, &layers);
  painter.cull_with(ink, layers);
  for (std::uint8_t layer = 0; layer < kLayers; ++layer) {
    for (const LayerRoot& root : roots) {
      if (root.layer == layer) painter.paint_subtree(root.node, layer);
    }
    ghosts.paint_layer(canvas, layer);
  }
  ghosts.end_frame();
  ring_cache().end_frame();
}

}  // namespace tovu_ui::paint
