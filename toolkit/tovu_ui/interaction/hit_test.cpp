#include "tovu_ui/interaction/hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovu_ui::interaction {

bool HitTarget::contains(Vec2 point) const {
  if (clip_bound && !clip_bound->contains(point)) return false;
  for (const HitClip& clip : clips) {
    if (!clip.passes(point)) return false;
  }
  Vec2 local = point;
  if (transform) {
    // A singular map (a node scaled to nothing) or a broken one is never hit.
    const std::optional<Transform> back = transform->inverse();
    if (!back) return false;
    local = back->apply(point);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  }
  return shape.contains(local);
}

namespace {

// The window-space box around everything a target covers, a little larger than exact so that
// rounding in the forward map never rejects a point the exact test would take.
Rect reach_of(const HitTarget& t) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr Rect kEverywhere{{-kInfinity, -kInfinity}, {kInfinity, kInfinity}};
  Rect box = t.shape.rect;
  if (t.transform) {
    const Vec2 corners[4] = {
        t.transform->apply(box.min), t.transform->apply({box.max.x, box.min.y}),
        t.transform->apply(box.max), t.transform->apply({box.min.x, box.max.y})};
    box = {corners[0], corners[0]};
    for (const Vec2& c : corners) {
      box.min = {std::min(box.min.x, c.x), std::min(box.min.y, c.y)};
      box.max = {std::max(box.max.x, c.x), std::max(box.max.y, c.y)};
    }
  }
  if (t.clip_bound) box = box.intersect(*t.clip_bound);
  const float values[4] = {box.min.x, box.min.y, box.max.x, box.max.y};
  float scale = 1;
  for (float v : values) {
    // Nothing to gain from a broken box: let the exact test decide.
    if (std::isnan(v)) return kEverywhere;
    if (std::isfinite(v)) scale = std::max(scale, std::abs(v));
  }
  const float pad = scale * 1e-5f;
  return {{box.min.x - pad, box.min.y - pad}, {box.max.x + pad, box.max.y + pad}};
}

}  // namespace

HitTestTree::HitTestTree(std::vector<HitTarget> targets) {
  rebuild(targets);
}

void HitTestTree::rebuild(std::vector<HitTarget>& targets) {
  targets_.swap(targets);
  hit_order_.clear();
  // The layers that hold a target: most frames use one or two of them, and the walk below
  // skips the others instead of going over every target once for each.
  unsigned used = 0;
  for (const HitTarget& t : targets_) {
    if (t.layer < kUnhittableLayer && t.senses.takes_pointer()) used |= 1u << t.layer;
  }
  // Layer by layer from the top, later targets first: the first one containing the point wins.
  for (int layer = kUnhittableLayer - 1; layer >= 0; --layer) {
    if ((used >> layer & 1u) == 0) continue;
    for (std::size_t i = targets_.size(); i-- > 0;) {
      const HitTarget& t = targets_[i];
      if (t.layer == layer && t.senses.takes_pointer()) {
        hit_order_.push_back({reach_of(t), static_cast<std::uint32_t>(i)});
      }
    }
  }
}

const HitTarget* HitTestTree::hit(Vec2 point) const {
  for (const Candidate& c : hit_order_) {
    // Closed on purpose: the box is only a first sieve.
    if (!(c.reach.min.x <= point.x && point.x <= c.reach.max.x && c.reach.min.y <= point.y &&
          point.y <= c.reach.max.y)) {
      continue;
    }
    if (targets_[c.index].contains(point)) return &targets_[c.index];
  }
  return nullptr;
}

const HitTarget* HitTestTree::find(Id id) const {
  for (const HitTarget& t : targets_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

std::vector<const HitTarget*> HitTestTree::scroll_chain(const HitTarget& target) const {
  std::vector<const HitTarget*> chain;
  std::optional<Id> next =
      target.senses.scroll ? std::optional<Id>(target.id) : target.scroll_parent;
  // Scroll parents lie outside their children, so a chain is never longer than the list; the
  // bound keeps a malformed list from looping.
  while (next && chain.size() < targets_.size()) {
    const HitTarget* found = find(*next);
    if (!found) break;
    chain.push_back(found);
    next = found->scroll_parent;
  }
  return chain;
}

}  // namespace tovu_ui::interaction
