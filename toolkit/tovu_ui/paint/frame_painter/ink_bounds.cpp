#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_ui/paint/frame_painter.h"
#include "tovu_ui/paint/frame_painter/parts.h"

// Where each node's subtree can leave ink, for culling: the plain route, and the one walk down
// and up that the painter takes, with each look's part worked out once.
namespace tovu_ui::paint {
namespace {

namespace tl = tovu_text::layout;
using tovu_core::geom::Vec2;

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

// What the bottom-up half of bounding needs of a node, taken on the one walk down so that the
// walk up reads no node again (a node is large, and these fields lie far apart in it).
struct InkLink {
  Rect clip;  // what the node's clip leaves of its children's ink, when `cuts`
  NodeIndex parent = 0;
  bool has_parent = false;  // a parent before it
  bool cuts = false;
  bool keep = false;       // an exit motion inside: never skipped
  std::uint8_t layer = 0;  // the node's, for finding its children's layer roots here
};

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


}  // namespace

struct GatherLists {
  std::vector<InkLink> links;
  LookInks looks;
};

void FreeGatherLists::operator()(GatherLists* lists) const {
  delete lists;
}

std::unique_ptr<GatherLists, FreeGatherLists> make_gather_lists() {
  return std::unique_ptr<GatherLists, FreeGatherLists>(new GatherLists());
}

void gather(const frame::RetainedFrame& frame, GatherLists& lists,
            std::vector<std::optional<Rect>>& out, std::vector<LayerRoot>* roots,
            std::vector<std::uint8_t>* layers) {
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
  std::vector<InkLink>& links = lists.links;
  LookInks& looks = lists.looks;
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

void ink_bounds(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out) {
  gather(frame, *make_gather_lists(), out, nullptr);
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
  std::vector<bool> keep(n, false);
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

}  // namespace tovu_ui::paint
