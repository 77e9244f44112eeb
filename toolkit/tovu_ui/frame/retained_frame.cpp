#include "tovu_ui/frame/retained_frame.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "tovu_ui/stop.h"

namespace tovu_ui::frame {

namespace {

using interaction::HitClip;
using interaction::HitClipKind;
using interaction::HitTarget;
using tovu_core::geom::RoundedRect;

// The inverse when it exists and every entry is finite.
std::optional<Transform> usable_inverse(const Transform& t) {
  std::optional<Transform> inv = t.inverse();
  if (!inv) return std::nullopt;
  for (float v : {inv->a, inv->b, inv->c, inv->d, inv->e, inv->f}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return inv;
}

Rect padding_box(const Rect& r, const style::ResolvedStyle& s) {
  const auto& w = s.border.widths;  // top, right, bottom, left
  return {{r.min.x + w[3], r.min.y + w[0]}, {r.max.x - w[1], r.max.y - w[2]}};
}

}  // namespace

Rect clip_intersect(const Rect& a, const std::optional<Rect>& b) {
  Rect r = a;
  if (b) {
    r = {{std::fmax(a.min.x, b->min.x), std::fmax(a.min.y, b->min.y)},
         {std::fmin(a.max.x, b->max.x), std::fmin(a.max.y, b->max.y)}};
  }
  if (!(r.min.x < r.max.x) || !(r.min.y < r.max.y)) return Rect{};
  return r;
}

namespace {

using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));
static_assert(sizeof(Rect) == sizeof(Lanes) && offsetof(Rect, min) == 0 &&
              offsetof(Rect, max) == 2 * sizeof(float));

// The fast route's work; false where the plain route must answer. Inlined into the walk, where
// calls to the library's fmax and fmin cost more than the whole of it.
__attribute__((always_inline)) inline bool intersect_lanes(const Rect& a, const Rect& b,
                                                           Rect& out) {
  const Lanes x{a.min.x, a.min.y, a.max.x, a.max.y};
  const Lanes y{b.min.x, b.min.y, b.max.x, b.max.y};
  LaneMask x_bits;
  LaneMask y_bits;
  std::memcpy(&x_bits, &x, sizeof(x));
  std::memcpy(&y_bits, &y, sizeof(y));
  // Where neither side is NaN and the two are not equal zeros of opposite sign, fmax and fmin
  // are the plain comparisons: either answer to a tie has the same bits.
  const LaneMask settled_elsewhere = (x != x) | (y != y) | ((x == y) & (x_bits != y_bits));
  std::uint64_t halves[2];
  std::memcpy(halves, &settled_elsewhere, sizeof(halves));
  if ((halves[0] | halves[1]) != 0) return false;
  const LaneMask min_side{-1, -1, 0, 0};  // the min corner takes the larger
  const LaneMask take_x = ((x > y) & min_side) | ((x < y) & ~min_side);
  const Lanes r = take_x ? x : y;
  if (!(r[0] < r[2]) || !(r[1] < r[3])) {
    out = Rect{};
  } else {
    out = Rect{{r[0], r[1]}, {r[2], r[3]}};
  }
  return true;
}

}  // namespace

Rect clip_intersect_fast(const Rect& a, const Rect& b) {
  Rect out;
  if (!intersect_lanes(a, b, out)) return clip_intersect(a, b);
  return out;
}

RetainedFrame RetainedFrame::make(FrameTree tree, FrameRects rects) {
  return make(std::move(tree), std::move(rects), RetainedFrame{});
}

namespace {

constexpr std::size_t kAhead = 6;
constexpr std::size_t kLookAhead = 3;

// Hints for what the walk reads of a node: its hot line (a viewport's scroll offset, read by few,
// lies in the line before).
void prefetch_read_fields(const Node& node) {
  __builtin_prefetch(&node.style);
}

// What the walk reads of every node's look: whether it clips and whether it has a transform. The
// node's own lines were fetched earlier, so where its look lies is known by now.
void prefetch_look(const Node& node) {
  const style::ResolvedStyle& look = *node.style;
  __builtin_prefetch(&look.clip);
  __builtin_prefetch(&look.transform);
}

// The next hit target to fill, as a new one would be but for what the walk writes anyway. The
// list's targets from two frames ago are filled again instead of destroyed and made anew, which
// reads and clears each one's lines twice and throws away its clip list's storage.
HitTarget& next_target(std::vector<HitTarget>& targets, std::size_t& used) {
  if (used == targets.size()) {
    used += 1;
    return targets.emplace_back();
  }
  HitTarget& t = targets[used];
  used += 1;
  static const HitTarget kBlank;
  // Binding every field fails to compile once a field is added, so none is left stale.
  auto& [scroll_parent, clips, clip_bound, id, shape, transform, offset, max_offset, motion, node,
         senses, layer] = t;
  // Written for every target by the walk.
  static_cast<void>(id);
  static_cast<void>(shape);
  static_cast<void>(node);
  static_cast<void>(senses);
  static_cast<void>(layer);
  scroll_parent.reset();
  clips.clear();
  clip_bound.reset();
  transform.reset();
  offset = kBlank.offset;
  max_offset = kBlank.max_offset;
  motion = kBlank.motion;
  return t;
}

// One walk over the nodes filling `out` but for the tree and rectangles. With `registered`, the
// id table and per-node ids are the ones the pass registered (already in `out`); false when a
// node's id differs from what was registered for it, and nothing else may be trusted.
bool walk(RetainedFrame& out, const FrameTree& tree, const FrameRects& rects, bool registered) {
  using Passed = RetainedFrame::Scratch::Passed;
  using ClipLink = RetainedFrame::Scratch::ClipLink;
  const std::size_t n = tree.nodes.size();
  out.transforms.clear();
  out.focus_order.clear();
  out.text_input_ids.clear();
  std::vector<Passed>& passed = out.scratch.passed;
  std::vector<ClipLink>& links = out.scratch.clip_links;
  std::vector<RetainedFrame::Scratch::Focusable>& focusables = out.scratch.focusables;
  std::vector<HitTarget>& targets = out.scratch.targets;
  passed.resize(n);
  links.clear();
  focusables.clear();
  std::size_t used_targets = 0;
  if (!registered) {
    out.id_map.clear();
    out.id_map.reserve(n);
    out.node_ids.clear();
    out.node_ids.reserve(n);
  }
  std::optional<NodeIndex> active_trap;
  static constexpr Passed kNothing{};

  for (NodeIndex i = 0; i < n; ++i) {
    // Hints a few nodes ahead for the little the walk reads of each node.
    if (i + kAhead < n) prefetch_read_fields(tree.nodes[i + kAhead]);
    if (i + kLookAhead < n) prefetch_look(tree.nodes[i + kLookAhead]);
    const Node& node = tree.nodes[i];
    const Rect& r = rects.rects[i];
    const Id id = node.id;
    if (registered) {
      if (out.node_ids[i].id != id) return false;
    } else {
      out.node_ids.push_back({id, *out.id_map.try_emplace(id, i).first});
    }
    const bool first = out.node_ids[i].first == i;

    if (node.parent && *node.parent >= i) stop_program("a node's parent comes before it");
    const Passed* up = node.parent ? &passed[*node.parent] : nullptr;
    const bool same_layer = up && up->layer == node.layer;
    // Read where it lies: a parent's entry stays put while its children are visited.
    const Passed& inherited = same_layer ? *up : kNothing;

    Passed& mine = passed[i];
    mine.layer = node.layer;
    mine.bound = inherited.bound;
    mine.has_bound = inherited.has_bound;
    mine.clips = inherited.clips;
    mine.scroll = node.senses.scroll ? id : inherited.scroll;
    mine.has_scroll = node.senses.scroll || inherited.has_scroll;
    if (node.traps_focus) {
      mine.trap = i;
      mine.has_trap = true;
      active_trap = i;
    } else {
      mine.trap = up ? up->trap : 0;
      mine.has_trap = up && up->has_trap;
    }

    if (first && node.is_viewport()) out.scroll_offsets.insert_or_assign(id, node.scroll_offset);

    // The style's transform turns about the rectangle's centre. Until a node has one, the list
    // stays empty.
    if (node.style->transform && out.transforms.empty()) out.transforms.assign(n, std::nullopt);
    const Transform* t = nullptr;
    if (!out.transforms.empty()) {
      const std::optional<Transform>* parent_t =
          same_layer ? &out.transforms[*node.parent] : nullptr;
      if (node.style->transform) {
        Vec2 c = r.center();
        Transform local = Transform::translate(-c.x, -c.y)
                              .then(*node.style->transform)
                              .then(Transform::translate(c.x, c.y));
        out.transforms[i] = parent_t && *parent_t ? local.then(**parent_t) : local;
      } else if (parent_t && *parent_t) {
        out.transforms[i] = *parent_t;
      }
      if (out.transforms[i]) t = &*out.transforms[i];
    }

    if (node.style->clip) {
      Rect box = padding_box(r, *node.style);
      if (t) {
        std::optional<Transform> inv = usable_inverse(*t);
        links.push_back({HitClip{inv ? HitClipKind::Transformed : HitClipKind::Opaque,
                                 inv.value_or(Transform::IDENTITY), box},
                         inherited.clips});
        mine.clips = static_cast<std::uint32_t>(links.size());
      } else {
        if (!inherited.has_bound) {
          mine.bound = clip_intersect(box, std::nullopt);
        } else if (!intersect_lanes(box, inherited.bound, mine.bound)) {
          mine.bound = clip_intersect(box, inherited.bound);
        }
        mine.has_bound = true;
      }
    }

    if (node.focusable && first) {
      focusables.push_back(
          {id, mine.has_trap ? std::optional<NodeIndex>(mine.trap) : std::nullopt});
    }
    if (node.takes_text_input && first) out.text_input_ids.push_back(id);

    if (node.senses.takes_pointer() && node.layer != Node::kNeverHitLayer) {
      HitTarget& target = next_target(targets, used_targets);
      if (inherited.has_scroll) target.scroll_parent = inherited.scroll;
      if (inherited.clips != 0) {
        std::size_t depth = 0;
        for (std::uint32_t at = inherited.clips; at != 0; at = links[at - 1].outer) ++depth;
        target.clips.resize(depth);
        // The chain runs innermost first; the list outermost first.
        for (std::uint32_t at = inherited.clips; at != 0; at = links[at - 1].outer) {
          target.clips[--depth] = links[at - 1].clip;
        }
      }
      if (inherited.has_bound) target.clip_bound = inherited.bound;
      target.id = id;
      target.node = i;
      target.senses = node.senses;
      target.layer = node.layer;
      const auto& cr = node.style->corner_radii;
      target.shape = RoundedRect::make(r, {cr[0], cr[1], cr[2], cr[3]});
      if (t) target.transform = *t;
      if (node.is_viewport()) {
        Vec2 content = rects.content_sizes[i];
        Vec2 room{std::fmax(content.x - r.width(), 0.0f), std::fmax(content.y - r.height(), 0.0f)};
        if (node.scroll_axes == 0) room.x = 0;
        if (node.scroll_axes == 1) room.y = 0;
        target.offset = node.scroll_offset;
        target.max_offset = room;
        target.motion = static_cast<interaction::ScrollMotion>(node.scroll_motion);
      }
    }
  }

  // Targets past the used ones are dropped; their clip lists' storage goes with them.
  targets.resize(used_targets);
  out.focus_order.reserve(focusables.size());
  for (const RetainedFrame::Scratch::Focusable& f : focusables) {
    if (!active_trap || f.trap == active_trap) out.focus_order.push_back(f.id);
  }
  return true;
}

}  // namespace

RetainedFrame RetainedFrame::make(FrameTree tree, FrameRects rects, RetainedFrame reuse) {
  const std::size_t n = tree.nodes.size();
  if (n >= std::numeric_limits<NodeIndex>::max()) {
    stop_program("a frame holds fewer than u32::MAX nodes");
  }
  if (rects.rects.size() != n) stop_program("a frame's rectangles must match its nodes");
  rects.content_sizes.resize(n);

  RetainedFrame out = std::move(reuse);
  out.text_layouts.clear();
  out.text_sizes.clear();
  // The pass registered every node in order: its table is the one wanted here.
  const bool registered = tree.ids.covers(n);
  if (registered) tree.ids.hand_over(out.id_map, out.node_ids);
  if (!walk(out, tree, rects, registered)) walk(out, tree, rects, false);

  // The offsets were written over the reused frame's, which keeps their storage; drop the ones
  // whose viewport this pass did not build.
  std::erase_if(out.scroll_offsets, [&](const auto& entry) {
    const NodeIndex* i = out.id_map.find(entry.first);
    return !i || !tree.nodes[*i].is_viewport();
  });
  out.hit_test.rebuild(out.scratch.targets);
  out.tree = std::move(tree);
  out.rects = std::move(rects);
  return out;
}

RetainedFrame RetainedFrame::with_text_layouts(TextLayouts layouts) && {
  text_layouts = std::move(layouts);
  text_sizes.clear();
  return std::move(*this);
}

std::optional<NodeIndex> RetainedFrame::index_of(Id id) const {
  const NodeIndex* i = id_map.find(id);
  if (!i) return std::nullopt;
  return *i;
}

std::optional<Rect> RetainedFrame::rect_of(Id id) const {
  std::optional<NodeIndex> i = index_of(id);
  if (!i) return std::nullopt;
  return rects.rects.at(*i);
}

std::optional<PreviousLayout> RetainedFrame::previous_layout(Id id) const {
  std::optional<NodeIndex> i = index_of(id);
  if (!i) return std::nullopt;
  return PreviousLayout{rects.rects.at(*i), drawn_bounds(*i), rects.content_sizes.at(*i)};
}

Rect RetainedFrame::drawn_bounds(NodeIndex node) const {
  const Rect& r = rects.rects.at(node);
  if (node >= transforms.size() || !transforms[node]) return r;
  const std::optional<Transform>& t = transforms[node];
  const Vec2 corners[] = {t->apply(r.min), t->apply({r.max.x, r.min.y}), t->apply(r.max),
                          t->apply({r.min.x, r.max.y})};
  Rect out{corners[0], corners[0]};
  for (const Vec2& p : corners) {
    out.min = {std::fmin(out.min.x, p.x), std::fmin(out.min.y, p.y)};
    out.max = {std::fmax(out.max.x, p.x), std::fmax(out.max.y, p.y)};
  }
  return out;
}

std::optional<NodeIndex> RetainedFrame::index_of(Id id, NodeIndex hint) const {
  if (hint < node_ids.size() && node_ids[hint].id == id) return node_ids[hint].first;
  return index_of(id);
}

void RetainedFrame::fill_rects(Response& response) const {
  fill_rects(response, static_cast<NodeIndex>(node_ids.size()));
}

void RetainedFrame::fill_rects(Response& response, NodeIndex hint) const {
  // A pass asks about its nodes in order, with much work between two questions: the lines the
  // next few questions read are fetched now.
  constexpr NodeIndex kAhead = 8;
  if (hint + kAhead < node_ids.size() && hint + kAhead < rects.rects.size()) {
    __builtin_prefetch(&node_ids[hint + kAhead]);
    __builtin_prefetch(&rects.rects[hint + kAhead]);
  }
  std::optional<NodeIndex> i = index_of(response.id, hint);
  if (!i) {
    response.rect.reset();
    response.bounds.reset();
    return;
  }
  const Rect& r = rects.rects.at(*i);
  response.rect = r;
  // Most frames have no transform: the bounds are the rectangle, without a call.
  response.bounds = *i < transforms.size() && transforms[*i] ? drawn_bounds(*i) : r;
}

std::optional<PreviousText> RetainedFrame::previous_text(Id id) const {
  std::optional<NodeIndex> i = index_of(id);
  if (!i) return std::nullopt;
  const style::ResolvedStyle& s = *tree.nodes.at(*i).style;
  const Rect& r = rects.rects.at(*i);
  PreviousText out;
  out.style = s.text_style();
  for (int side = 0; side < 4; ++side) out.insets[side] = s.border.widths[side] + s.padding[side];
  out.content_box = {{r.min.x + out.insets[3], r.min.y + out.insets[0]},
                     {r.max.x - out.insets[1], r.max.y - out.insets[2]}};
  out.align = s.text_align;
  return out;
}

Vec2 RetainedFrame::to_layout_space(Id id, Vec2 point) const {
  std::optional<NodeIndex> i = index_of(id);
  if (!i || *i >= transforms.size() || !transforms[*i]) return point;
  std::optional<Transform> inv = usable_inverse(*transforms[*i]);
  return inv ? inv->apply(point) : point;
}

}  // namespace tovu_ui::frame
