#pragma once

// What one font, script, direction, language and list of requested features shape with: the
// features on, their mask bits, and the GSUB and GPOS lookups of every stage.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovu_text/opentype/layout/gdef.h"
#include "tovu_text/opentype/cmap.h"
#include "tovu_text/opentype/layout/layout_table.h"
#include "tovu_text/shape/shape_plan_builder.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::shape {

class ScriptShaper;

// How a stage walks its lookups: skipping what their start glyphs rule out, or trying each
// lookup at every glyph. The plain route also reads every table from the face's bytes (the
// character map among them) rather than from what the plan resolved.
enum class LookupRoute : std::uint8_t { Skipping, Plain };

struct FeatureSetting {
  Tag tag;
  std::uint32_t value = 1;

  friend bool operator==(const FeatureSetting&, const FeatureSetting&) = default;
};

struct ShapePlanKey {
  std::vector<FeatureSetting> features;
  std::uint64_t font_id = 0;
  std::uint8_t direction = 0;  // 0 left to right, anything else right to left
  std::optional<Tag> language;
  unicode::Script script = unicode::Script::Unknown;

  bool right_to_left() const { return direction != 0; }
};

// A key's fields without owning the feature list, for look-ups that must not allocate.
struct ShapePlanKeyView {
  std::span<const FeatureSetting> features;
  std::uint64_t font_id = 0;
  std::uint8_t direction = 0;
  std::optional<Tag> language;
  unicode::Script script = unicode::Script::Unknown;

  ShapePlanKeyView() = default;
  ShapePlanKeyView(const ShapePlanKey& k)  // NOLINT: a key is always viewable
      : features(k.features),
        font_id(k.font_id),
        direction(k.direction),
        language(k.language),
        script(k.script) {}
  ShapePlanKeyView(std::span<const FeatureSetting> f, std::uint64_t id, std::uint8_t dir,
                   std::optional<Tag> lang, unicode::Script s)
      : features(f), font_id(id), direction(dir), language(lang), script(s) {}

  friend bool operator==(const ShapePlanKeyView& a, const ShapePlanKeyView& b) {
    return a.font_id == b.font_id && a.script == b.script && a.direction == b.direction &&
           a.language == b.language &&
           std::equal(a.features.begin(), a.features.end(), b.features.begin(), b.features.end());
  }
  std::size_t hash() const;
};

// A face's GDEF, GSUB and GPOS as parsed views; none where a table is missing or does not
// parse. Also the face's character map read into pages.
struct LayoutTables {
  std::optional<opentype::layout::Gdef> gdef;
  std::optional<opentype::layout::LayoutTable> gsub;
  std::optional<opentype::layout::LayoutTable> gpos;
  opentype::CmapPages cmap;

  static LayoutTables of(const Font& font);
};

struct ShapePlan {
  ShapePlanKey key;
  // Parsed once, when the plan is built. The views point into the face whose id is in the key;
  // the plan is found only by a request carrying that face, which keeps its bytes alive.
  LayoutTables tables;
  std::vector<PlannedFeature> features;  // sorted by tag
  std::vector<std::vector<PlannedLookup>> gsub_stages;
  std::vector<std::vector<PlannedLookup>> gpos_stages;
  std::uint32_t global_mask = 1;
  const ScriptShaper* shaper = nullptr;
  // By GSUB lookup index, where in gsub_stages the lookup first appears (stage, then place);
  // stage kNotPlanned for a lookup no stage holds.
  struct LookupPlace {
    static constexpr std::uint32_t kNotPlanned = ~0u;
    std::uint32_t stage = kNotPlanned;
    std::uint32_t at = 0;
  };
  std::vector<LookupPlace> gsub_places;

  static std::shared_ptr<const ShapePlan> build(const Font& font, ShapePlanKey key,
                                                const ScriptShaper& shaper);
  // The requests in the order a plan makes them, the shaper's in the middle.
  static ShapePlanBuilder requests(const ShapePlanKey& key, const ScriptShaper& shaper);

  const PlannedFeature* feature(Tag tag) const;
  std::uint32_t feature_1_mask(Tag tag) const;
  std::uint32_t feature_mask(Tag tag) const;
  bool kerning_requested() const;
  bool has_gpos_mark_positioning() const;
  // The digest a stage holds for the GSUB lookup; null when no stage holds it.
  const opentype::layout::LookupDigest* gsub_digest(std::uint16_t lookup_index) const;
};

}  // namespace tovu_text::shape
