#include "tovu_ui/frame/retained_frame.h"

#include <cmath>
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

// Intersection with NaN coordinates ignored; the zero rectangle when nothing is left.
Rect clip_intersect(const Rect& a, const std::optional<Rect>& b) {
  Rect r = a;
  if (b) {
    r = {{std::fmax(a.min.x, b->min.x), std::fmax(a.min.y, b->min.y)},
         {std::fmin(a.max.x, b->max.x), std::fmin(a.max.y, b->max.y)}};
  }
  if (!(r.min.x < r.max.x) || !(r.min.y < r.max.y)) return Rect{};
  return r;
}

}  // namespace

RetainedFrame RetainedFrame::make(FrameTree tree, FrameRects rects) {
  return make(std::move(tree), std::move(rects), RetainedFrame{});
}

RetainedFrame RetainedFrame::make(FrameTree tree, FrameRects rects, RetainedFrame reuse) {
  const std::size_t n = tree.nodes.size();
  if (n >= std::numeric_limits<NodeIndex>::max()) {
    stop_program("a frame holds fewer than u32::MAX nodes");
  }
  if (rects.rects.size() != n) stop_program("a frame's rectangles must match its nodes");
  rects.content_sizes.resize(n);

  RetainedFrame out = std::move(reuse);
  out.transforms.assign(n, std::nullopt);
  out.id_map.clear();
  out.first_ids.clear();
  out.focus_order.clear();
  out.text_input_ids.clear();
  out.text_layouts.clear();
  out.text_sizes.clear();
  out.id_map.reserve(n);
  using Inherited = Scratch::Inherited;
  std::vector<Inherited>& passed = out.scratch.passed;
  std::vector<std::optional<NodeIndex>>& trap = out.scratch.trap;
  std::vector<Scratch::Focusable>& focusables = out.scratch.focusables;
  std::vector<HitTarget>& targets = out.scratch.targets;
  passed.clear();
  passed.resize(n);
  trap.assign(n, std::nullopt);
  focusables.clear();
  targets.clear();
  std::optional<NodeIndex> active_trap;

  for (NodeIndex i = 0; i < n; ++i) {
    const Node& node = tree.nodes[i];
    const Rect& r = rects.rects[i];
    const bool first = *out.id_map.try_emplace(node.id, i).first == i;
    out.first_ids.push_back(first ? std::optional<Id>(node.id) : std::nullopt);

    std::optional<NodeIndex> same_layer;
    if (node.parent && tree.nodes.at(*node.parent).layer == node.layer) same_layer = node.parent;

    // Read where it lies: a parent's lists stay put while its children are visited.
    static const Inherited kNothing;
    const Inherited& inherited = same_layer ? passed[*same_layer] : kNothing;
    std::optional<Id> scroll_here =
        node.senses.scroll ? std::optional<Id>(node.id) : inherited.scroll;

    if (node.traps_focus) {
      trap[i] = i;
      active_trap = i;
    } else if (node.parent) {
      trap[i] = trap[*node.parent];
    }

    if (first && node.is_viewport())
      out.scroll_offsets.insert_or_assign(node.id, node.scroll_offset);

    // The style's transform turns about the rectangle's centre.
    std::optional<Transform> parent_t = same_layer ? out.transforms[*same_layer] : std::nullopt;
    if (node.style->transform) {
      Vec2 c = r.center();
      Transform local = Transform::translate(-c.x, -c.y)
                            .then(*node.style->transform)
                            .then(Transform::translate(c.x, c.y));
      out.transforms[i] = parent_t ? local.then(*parent_t) : local;
    } else {
      out.transforms[i] = parent_t;
    }
    const std::optional<Transform>& t = out.transforms[i];

    Inherited& mine = passed[i];
    mine.clips = inherited.clips;
    mine.bound = inherited.bound;
    mine.scroll = scroll_here;
    if (node.style->clip) {
      Rect box = padding_box(r, *node.style);
      if (t) {
        std::optional<Transform> inv = usable_inverse(*t);
        mine.clips.push_back(HitClip{inv ? HitClipKind::Transformed : HitClipKind::Opaque,
                                     inv.value_or(Transform::IDENTITY), box});
      } else {
        mine.bound = clip_intersect(box, inherited.bound);
      }
    }

    if (node.focusable && first) focusables.push_back({node.id, trap[i]});
    if (node.takes_text_input && first) out.text_input_ids.push_back(node.id);

    if (node.senses.takes_pointer() && node.layer != Node::kNeverHitLayer) {
      HitTarget target;
      target.scroll_parent = inherited.scroll;
      target.clips = inherited.clips;
      target.clip_bound = inherited.bound;
      target.id = node.id;
      target.node = i;
      target.senses = node.senses;
      target.layer = node.layer;
      const auto& cr = node.style->corner_radii;
      target.shape = RoundedRect::make(r, {cr[0], cr[1], cr[2], cr[3]});
      target.transform = t;
      if (node.is_viewport()) {
        Vec2 content = rects.content_sizes[i];
        Vec2 room{std::fmax(content.x - r.width(), 0.0f), std::fmax(content.y - r.height(), 0.0f)};
        if (node.scroll_axes == 0) room.x = 0;
        if (node.scroll_axes == 1) room.y = 0;
        target.offset = node.scroll_offset;
        target.max_offset = room;
        target.motion = static_cast<interaction::ScrollMotion>(node.scroll_motion);
      }
      targets.push_back(std::move(target));
    }
  }

  out.focus_order.reserve(focusables.size());
  for (const Scratch::Focusable& f : focusables) {
    if (!active_trap || f.trap == active_trap) out.focus_order.push_back(f.id);
  }
  // The offsets were written over the reused frame's, which keeps their storage; drop the ones
  // whose viewport this pass did not build.
  std::erase_if(out.scroll_offsets, [&](const auto& entry) {
    const NodeIndex* i = out.id_map.find(entry.first);
    return !i || !tree.nodes[*i].is_viewport();
  });
  out.hit_test.rebuild(targets);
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
  const std::optional<Transform>& t = transforms.at(node);
  if (!t) return r;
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
  if (hint < first_ids.size() && first_ids[hint] == id) return hint;
  return index_of(id);
}

void RetainedFrame::fill_rects(Response& response) const {
  fill_rects(response, static_cast<NodeIndex>(first_ids.size()));
}

void RetainedFrame::fill_rects(Response& response, NodeIndex hint) const {
  std::optional<NodeIndex> i = index_of(response.id, hint);
  if (!i) {
    response.rect.reset();
    response.bounds.reset();
    return;
  }
  response.rect = rects.rects.at(*i);
  response.bounds = drawn_bounds(*i);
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
  if (!i || !transforms.at(*i)) return point;
  std::optional<Transform> inv = usable_inverse(*transforms.at(*i));
  return inv ? inv->apply(point) : point;
}

}  // namespace tovu_ui::frame
