#pragma once

// Feature requests in the order the plan makes them, and their compilation into mask bits and
// staged lookups.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/tag.h"

namespace tovu_text {
class Font;
}

namespace tovu_text::shape {

// GSUB stage first, GPOS stage second.
using Stages = std::array<std::size_t, 2>;

struct FeatureRequest {
  Stages stage{};
  Tag tag;
  std::uint32_t max_value = 0;
  std::uint32_t default_value = 0;
  bool global = false;
  bool has_fallback = false;
};

struct PlannedFeature {
  std::optional<std::uint16_t> gsub_index;
  std::optional<std::uint16_t> gpos_index;
  Stages stage{};
  Tag tag;
  std::uint32_t mask = 0;
  std::uint32_t shift = 0;
  bool needs_fallback = false;
};

struct PlannedLookup {
  opentype::layout::LookupDigest digest;
  std::uint32_t mask = 0;
  std::uint16_t lookup_index = 0;
};

// One table's selected language system.
struct TableFeatures {
  std::optional<opentype::layout::LayoutTable> table;
  std::vector<std::uint16_t> feature_indices;
  std::optional<std::uint16_t> required_index;
  std::optional<Tag> required_tag;

  static TableFeatures select(std::optional<opentype::Bytes> bytes, std::span<const Tag> scripts,
                              std::optional<Tag> language);
  // The first listed feature index with this tag and a valid feature table.
  std::optional<std::uint16_t> find(Tag tag) const;
};

struct CompiledPlan {
  std::vector<PlannedFeature> features;  // sorted by tag
  std::vector<std::vector<PlannedLookup>> gsub_stages;
  std::vector<std::vector<PlannedLookup>> gpos_stages;
  std::uint32_t global_mask = 1;
};

class ShapePlanBuilder {
 public:
  // Global, default value = value.
  void add_enabled(Tag tag, std::uint32_t value = 1, bool has_fallback = false);
  // Not global, default value 0: applies where the shaper sets the mask.
  void add_plain(Tag tag, std::uint32_t value = 1);
  void pause_gsub() { ++stage_[0]; }

  const std::vector<FeatureRequest>& requests() const { return requests_; }
  CompiledPlan compile(const Font& font, std::span<const Tag> scripts,
                       std::optional<Tag> language) const;

 private:
  std::vector<FeatureRequest> requests_;
  Stages stage_{};
};

}  // namespace tovu_text::shape
