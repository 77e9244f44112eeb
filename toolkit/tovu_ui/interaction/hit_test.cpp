#include "tovu_ui/interaction/hit_test.h"

#include <cmath>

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

HitTestTree::HitTestTree(std::vector<HitTarget> targets) : targets_(std::move(targets)) {
  // Layer by layer from the top, later targets first: the first one containing the point wins.
  for (int layer = kUnhittableLayer - 1; layer >= 0; --layer) {
    for (std::size_t i = targets_.size(); i-- > 0;) {
      const HitTarget& t = targets_[i];
      if (t.layer == layer && t.senses.takes_pointer()) {
        hit_order_.push_back(static_cast<std::uint32_t>(i));
      }
    }
  }
}

const HitTarget* HitTestTree::hit(Vec2 point) const {
  for (std::uint32_t i : hit_order_) {
    if (targets_[i].contains(point)) return &targets_[i];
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
