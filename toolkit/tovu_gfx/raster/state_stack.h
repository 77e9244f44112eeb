#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "tovu_core/geom/transform.h"

namespace tovu_gfx::raster {

using tovu_core::geom::Transform;

// The transforms, clips and open layers while a display list is walked, shared by every walk
// so that all of them keep the same floors. A layer opens with a transform and a clip entry
// of its own; pops inside it never go below those, and closing it drops everything it pushed.
template <class Clip>
class StateStack {
 public:
  // Starts again from a base, keeping the arrays' capacity.
  void reset(const Transform& base, Clip base_clip) {
    transforms_.assign(1, base);
    while (!clips_.empty()) clips_.pop_back();
    clips_.push_back(std::move(base_clip));
    layers_.clear();
  }

  const Transform& transform() const { return transforms_.back(); }
  const Clip& clip() const { return clips_.back(); }
  bool in_layer() const { return !layers_.empty(); }
  // The clip in force where the innermost layer was opened.
  const Clip& layer_parent_clip() const { return clips_[layers_.back().clips - 1]; }

  void push_transform(const Transform& local) {
    transforms_.push_back(local.then(transforms_.back()));
  }
  void pop_transform() {
    if (transforms_.size() > floor().transforms) transforms_.pop_back();
  }
  void push_clip(Clip clip) { clips_.push_back(std::move(clip)); }
  // The clip the next pop removes; none when a pop would stop at the floor.
  Clip* poppable_clip() { return clips_.size() > floor().clips ? &clips_.back() : nullptr; }
  void pop_clip() {
    if (clips_.size() > floor().clips) clips_.pop_back();
  }
  void open_layer(const Transform& local, Clip clip) {
    layers_.push_back({transforms_.size(), clips_.size()});
    transforms_.push_back(local);
    clips_.push_back(std::move(clip));
  }
  // False when no layer is open.
  bool close_layer() {
    if (layers_.empty()) return false;
    const Depths d = layers_.back();
    layers_.pop_back();
    if (transforms_.size() > d.transforms) transforms_.resize(d.transforms);
    while (clips_.size() > d.clips) clips_.pop_back();
    return true;
  }

 private:
  struct Depths {
    std::size_t transforms = 0;
    std::size_t clips = 0;
  };
  // The lengths that pops stop at: the base, or the innermost layer's own entries.
  Depths floor() const {
    if (layers_.empty()) return {1, 1};
    return {layers_.back().transforms + 1, layers_.back().clips + 1};
  }

  std::vector<Transform> transforms_;
  std::vector<Clip> clips_;
  std::vector<Depths> layers_;  // lengths before each open layer's own entries
};

}  // namespace tovu_gfx::raster
