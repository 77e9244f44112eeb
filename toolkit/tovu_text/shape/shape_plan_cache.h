#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/opentype/layout/glyph_digest.h"
#include "tovu_text/shape/normalize.h"
#include "tovu_text/shape/script_shaper.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

struct PlanKeyHash {
  using is_transparent = void;
  std::size_t operator()(const ShapePlanKeyView& k) const { return k.hash(); }
  std::size_t operator()(const ShapePlanKey& k) const { return ShapePlanKeyView(k).hash(); }
};

struct PlanKeyEqual {
  using is_transparent = void;
  bool operator()(const ShapePlanKeyView& a, const ShapePlanKeyView& b) const { return a == b; }
};

// Shared plans by key; entries are never removed. Also holds the scratch lists of shaping
// calls, so that a warm call allocates only what it returns.
class ShapePlanCache {
 public:
  std::shared_ptr<const ShapePlan> find(const ShapePlanKeyView& key) const {
    auto it = plans_.find(key);
    return it == plans_.end() ? nullptr : it->second;
  }
  void insert(std::shared_ptr<const ShapePlan> plan) {
    const ShapePlanKey& key = plan->key;
    plans_.emplace(key, std::move(plan));
  }
  std::size_t size() const { return plans_.size(); }

  struct Scratch {
    std::vector<ClusteredCharacter> characters;
    std::vector<ClusteredCharacter> glyph_characters;  // one per glyph before substitution
    NormalizeScratch normalize;
    GlyphBuffer buffer;
    ShaperScratch shaper;
    opentype::layout::GlyphBits present;  // the glyphs the lookup walk may start at
  };
  Scratch& scratch() { return scratch_; }

  // How shaping calls through this cache walk the lookups; tests force the plain route.
  LookupRoute lookup_route() const { return lookup_route_; }
  void set_lookup_route(LookupRoute route) { lookup_route_ = route; }

 private:
  std::unordered_map<ShapePlanKey, std::shared_ptr<const ShapePlan>, PlanKeyHash, PlanKeyEqual>
      plans_;
  Scratch scratch_;
  LookupRoute lookup_route_ = LookupRoute::Skipping;
};

}  // namespace tovu_text::shape
