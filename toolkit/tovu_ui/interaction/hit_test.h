#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_core/geom/rounded_rect.h"
#include "tovu_core/geom/transform.h"
#include "tovu_ui/id_scope.h"
#include "tovu_ui/interaction/hit_clip.h"
#include "tovu_ui/response.h"

namespace tovu_ui::interaction {

using tovu_core::geom::RoundedRect;

enum class Axis : std::uint8_t { Horizontal = 0, Vertical = 1 };

enum class ScrollMotion : std::uint8_t {
  Rest = 0,     // a scroll area at rest
  Moving = 1,   // a scroll area coasting or easing towards a target
  NotArea = 2,  // not a scroll area
};

inline constexpr std::uint8_t kLayerCount = 7;
// Nodes of the top layer are drawn but never hit.
inline constexpr std::uint8_t kUnhittableLayer = 6;

// One node of the previous frame as the pointer can find it.
struct HitTarget {
  std::optional<Id> scroll_parent;  // nearest enclosing node that senses scroll
  std::vector<HitClip> clips;       // outermost first
  std::optional<Rect> clip_bound;   // window space
  Id id{};
  RoundedRect shape{};                 // layout space
  std::optional<Transform> transform;  // layout space to window space
  Vec2 offset{};                       // scroll areas: current scroll offset
  Vec2 max_offset{};                   // scroll areas: largest offset per axis
  ScrollMotion motion = ScrollMotion::NotArea;
  NodeIndex node = 0;
  Senses senses{};
  std::uint8_t layer = 1;

  bool is_scroll_area() const { return motion != ScrollMotion::NotArea; }
  // Whether the window-space point falls on this target, layers aside.
  bool contains(Vec2 point) const;
};

// The hit targets of a retained frame, in node order: later targets lie above earlier ones
// within a layer. Never changed once built.
class HitTestTree {
 public:
  HitTestTree() = default;
  explicit HitTestTree(std::vector<HitTarget> targets);
  // The same in place, keeping this tree's storage; `targets` is left with the old targets.
  void rebuild(std::vector<HitTarget>& targets);

  // The top-most target under the window-space point: layers 5 down to 0, later before earlier.
  const HitTarget* hit(Vec2 point) const;
  // The first target with the id, in list order.
  const HitTarget* find(Id id) const;
  // The scroll areas that a wheel over `target` may move, innermost first.
  std::vector<const HitTarget*> scroll_chain(const HitTarget& target) const;

  std::span<const HitTarget> targets() const { return targets_; }
  bool empty() const { return targets_.empty(); }

 private:
  // A target the pointer can hit, with a window-space box that holds every point it can be hit
  // at, so that most misses cost one rectangle test.
  struct Candidate {
    Rect reach;
    std::uint32_t index = 0;
  };

  std::vector<HitTarget> targets_;
  std::vector<Candidate> hit_order_;  // in the order `hit` tries them
};

}  // namespace tovu_ui::interaction
