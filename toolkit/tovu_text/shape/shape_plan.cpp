/*
 * Builds the reusable plan for shaping with one key, and answers questions about it. Building
 * gathers feature requests in a fixed order, compiles them against the font's tables, and then
 * indexes the resulting GSUB lookups by number. The queries read the finished plan and change
 * nothing. The feature queries all go through one binary search, so they depend on the feature
 * list being sorted by tag.
 */
#include "tovu_text/shape/shape_plan.h"

#include <algorithm>

#include "tovu_text/font.h"
#include "tovu_text/font_inner.h"
#include "tovu_text/opentype/layout/script_tag.h"
#include "tovu_text/shape/script_shaper.h"

namespace tovu_text::shape {

// Covers the same fields as operator==, feature order included, so keys that compare equal hash
// alike. A field added to one must be considered in the other.
std::size_t ShapePlanKeyView::hash() const {
  // FNV-1a over the fields; the feature list dominates and is short.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  };
  mix(font_id);
  mix(static_cast<std::uint64_t>(script));
  mix(direction);
  // Bit 32 marks a language as present, keeping a tag whose number is 0 apart from no language at
  // all.
  mix(language ? std::uint64_t{language->to_u32()} | (1ull << 32) : 0);
  for (const FeatureSetting& f : features) mix((std::uint64_t{f.tag.to_u32()} << 32) | f.value);
  return static_cast<std::size_t>(h);
}

LayoutTables LayoutTables::of(const Font& font) {
  LayoutTables t;
  if (auto bytes = font.table(Tag("GDEF"))) {
    t.gdef = opentype::layout::Gdef::parse(*bytes);
    if (t.gdef) t.gdef->resolve(font.glyph_count());
  }
  if (auto bytes = font.table(Tag("GSUB"))) t.gsub = opentype::layout::LayoutTable::parse(*bytes);
  if (auto bytes = font.table(Tag("GPOS"))) t.gpos = opentype::layout::LayoutTable::parse(*bytes);
  t.cmap = opentype::CmapPages::of(font.inner().cmap, font.bytes());
  return t;
}

ShapePlanBuilder ShapePlan::requests(const ShapePlanKey& key, const ScriptShaper& shaper) {
  ShapePlanBuilder b;
  // The pause puts rvrn in a GSUB stage of its own, so its variation substitutions are done before
  // other features see the glyphs.
  b.add_enabled(Tag("rvrn"));
  b.pause_gsub();
  if (!key.right_to_left()) {
    b.add_enabled(Tag("ltra"));
    b.add_enabled(Tag("ltrm"));
  } else {
    b.add_enabled(Tag("rtla"));
    // A plain request defaults to 0: the feature gets mask bits but acts only on glyphs whose mask
    // is set later. The fraction features below work the same way.
    b.add_plain(Tag("rtlm"));
  }
  for (Tag t : {Tag("frac"), Tag("numr"), Tag("dnom")}) b.add_plain(t);
  shaper.collect_features(b);
  for (Tag t : {Tag("abvm"), Tag("blwm"), Tag("ccmp"), Tag("locl"), Tag("mark"), Tag("mkmk"),
                Tag("rlig"), Tag("calt"), Tag("clig"), Tag("curs"), Tag("dist")}) {
    b.add_enabled(t);
  }
  // The fallback flag keeps kern in the plan even when neither table offers it.
  b.add_enabled(Tag("kern"), 1, true);
  b.add_enabled(Tag("liga"));
  b.add_enabled(Tag("rclt"));
  // The caller's settings come last because, for equal tags, compile lets a later global request
  // replace the value. A setting of liga = 0 thus overrides the request above, and the feature is
  // dropped.
  for (const FeatureSetting& f : key.features) b.add_enabled(f.tag, f.value);
  return b;
}

std::shared_ptr<const ShapePlan> ShapePlan::build(const Font& font, ShapePlanKey key,
                                                  const ScriptShaper& shaper) {
  ShapePlanBuilder b = requests(key, shaper);
  auto tags = opentype::layout::opentype_script_tags(key.script);
  CompiledPlan c = b.compile(font, std::span<const Tag>(tags.begin(), tags.end()), key.language);
  auto plan = std::make_shared<ShapePlan>();
  // The key is moved only now, after the requests, script tags and language have been read from
  // it.
  plan->key = std::move(key);
  plan->tables = LayoutTables::of(font);
  plan->features = std::move(c.features);
  plan->gsub_stages = std::move(c.gsub_stages);
  plan->gpos_stages = std::move(c.gpos_stages);
  plan->global_mask = c.global_mask;
  plan->shaper = &shaper;
  for (std::size_t s = 0; s < plan->gsub_stages.size(); ++s) {
    for (std::size_t i = 0; i < plan->gsub_stages[s].size(); ++i) {
      const std::uint16_t index = plan->gsub_stages[s][i].lookup_index;
      if (index >= plan->gsub_places.size()) plan->gsub_places.resize(index + 1u);
      LookupPlace& place = plan->gsub_places[index];
      // A lookup can appear in several stages; the first place found is kept.
      if (place.stage == LookupPlace::kNotPlanned) {
        place = {static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(i)};
      }
    }
  }
  return plan;
}

const PlannedFeature* ShapePlan::feature(Tag tag) const {
  // A tag's number orders as its bytes do, in one comparison.
  auto it =
      std::lower_bound(features.begin(), features.end(), tag.to_u32(),
                       [](const PlannedFeature& f, std::uint32_t t) { return f.tag.to_u32() < t; });
  return it != features.end() && it->tag == tag ? &*it : nullptr;
}

// The lowest bit of the feature's field, which is the value 1. With shift 3 and mask 0b11000 the
// result is 0b01000; an unplanned feature gives 0.
std::uint32_t ShapePlan::feature_1_mask(Tag tag) const {
  const PlannedFeature* f = feature(tag);
  return f ? (1u << f->shift) & f->mask : 0;
}

std::uint32_t ShapePlan::feature_mask(Tag tag) const {
  const PlannedFeature* f = feature(tag);
  return f ? f->mask : 0;
}

// A request with kern = 0 leaves no planned feature, so this is false then.
bool ShapePlan::kerning_requested() const {
  const PlannedFeature* f = feature(Tag("kern"));
  return f && f->mask != 0;
}

// The pointer leads into gsub_stages and is good only as long as the plan lives.
const opentype::layout::LookupDigest* ShapePlan::gsub_digest(std::uint16_t lookup_index) const {
  if (lookup_index >= gsub_places.size()) return nullptr;
  const LookupPlace& place = gsub_places[lookup_index];
  if (place.stage == LookupPlace::kNotPlanned) return nullptr;
  return &gsub_stages[place.stage][place.at].digest;
}

bool ShapePlan::has_gpos_mark_positioning() const {
  for (Tag t : {Tag("mark"), Tag("mkmk")}) {
    const PlannedFeature* f = feature(t);
    if (f && f->gpos_index) return true;
  }
  return false;
}

}  // namespace tovu_text::shape
