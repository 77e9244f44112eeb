/*
 * Turns an ordered list of feature requests into mask bits and per-stage lookup lists for one
 * font. For GSUB and GPOS alike, the script and language choose which features are available.
 * Requests are then merged by tag, given bits, and expanded into the lookups of their stage. Order
 * matters throughout: later requests refine earlier ones, and lookups within a stage end up in
 * ascending index order.
 */
#include "tovu_text/shape/shape_plan_builder.h"

#include <algorithm>
#include <bit>

#include "tovu_text/font.h"
#include "tovu_text/opentype/layout/script_list.h"

namespace tovu_text::shape {

using opentype::layout::GlyphTableKind;
using opentype::layout::LayoutTable;
using opentype::layout::LookupDigest;

// The value is stored both as maximum and as default, so the feature is on for the whole text at
// that value.
void ShapePlanBuilder::add_enabled(Tag tag, std::uint32_t value, bool has_fallback) {
  requests_.push_back({stage_, tag, value, value, true, has_fallback});
}

void ShapePlanBuilder::add_plain(Tag tag, std::uint32_t value) {
  requests_.push_back({stage_, tag, value, 0, false, false});
}

// A missing or unparsable table, or no matching script, yields an empty selection rather than an
// error.
TableFeatures TableFeatures::select(std::optional<opentype::Bytes> bytes,
                                    std::span<const Tag> scripts, std::optional<Tag> language) {
  TableFeatures out;
  if (!bytes) return out;
  out.table = LayoutTable::parse(*bytes);
  if (!out.table) return out;
  auto lang = opentype::layout::ScriptList::select(out.table->script_list, scripts, language);
  if (!lang) return out;
  for (std::size_t i = 0; i < lang->count(); ++i) out.feature_indices.push_back((*lang)[i]);
  // The required feature is kept apart from the index list because it applies without being
  // requested.
  if (lang->required_feature) {
    if (auto f = out.table->feature(*lang->required_feature)) {
      out.required_index = *lang->required_feature;
      out.required_tag = f->tag;
    }
  }
  return out;
}

std::optional<std::uint16_t> TableFeatures::find(Tag tag) const {
  if (!table) return std::nullopt;
  for (std::uint16_t index : feature_indices) {
    auto f = table->feature(index);
    if (f && f->tag == tag) return index;
  }
  return std::nullopt;
}

namespace {

// The digest is left empty here and filled in by finish_stages once duplicates are gone.
void add_lookups(std::vector<PlannedLookup>& stage, const LayoutTable& table, std::uint16_t feature,
                 std::uint32_t mask) {
  auto f = table.feature(feature);
  if (!f) return;
  for (std::size_t i = 0; i < f->table.count(); ++i) stage.push_back({{}, mask, f->table[i]});
}

// Leaves each stage with one entry per lookup, in index order, the masks of its features joined.
// Entries 5 (mask 1), 2 (mask 2) and 5 (mask 4) become 2 (mask 2) and 5 (mask 5). The table must
// be present, which the caller checks first.
void finish_stages(std::vector<std::vector<PlannedLookup>>& stages, const TableFeatures& t,
                   GlyphTableKind kind) {
  for (auto& stage : stages) {
    std::stable_sort(stage.begin(), stage.end(),
                     [](const PlannedLookup& a, const PlannedLookup& b) {
                       return a.lookup_index < b.lookup_index;
                     });
    std::vector<PlannedLookup> merged;
    for (const PlannedLookup& l : stage) {
      if (!merged.empty() && merged.back().lookup_index == l.lookup_index) {
        merged.back().mask |= l.mask;
      } else {
        merged.push_back(l);
      }
    }
    for (PlannedLookup& l : merged) {
      auto lookup = t.table->lookup_list.lookup(l.lookup_index);
      if (lookup) l.digest = LookupDigest::build(kind, *lookup);
    }
    stage = std::move(merged);
  }
}

}  // namespace

CompiledPlan ShapePlanBuilder::compile(const Font& font, std::span<const Tag> scripts,
                                       std::optional<Tag> language) const {
  TableFeatures gsub = TableFeatures::select(font.table(Tag("GSUB")), scripts, language);
  TableFeatures gpos = TableFeatures::select(font.table(Tag("GPOS")), scripts, language);

  // Sort by tag, keeping request order among equal tags, and merge equal tags.
  std::vector<FeatureRequest> sorted = requests_;
  // The sort must be stable, as the merge below treats the later of two equal tags as the
  // overriding one.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FeatureRequest& a, const FeatureRequest& b) { return a.tag < b.tag; });
  std::vector<FeatureRequest> merged;
  for (const FeatureRequest& r : sorted) {
    if (merged.empty() || merged.back().tag != r.tag) {
      merged.push_back(r);
      continue;
    }
    FeatureRequest& m = merged.back();
    // A later global request replaces the values. A later plain one makes the feature non-global
    // and can only raise the maximum, leaving the earlier default in force.
    if (r.global) {
      m.global = true;
      m.max_value = r.max_value;
      m.default_value = r.default_value;
    } else {
      m.global = false;
      m.max_value = std::max(m.max_value, r.max_value);
    }
    m.has_fallback = m.has_fallback || r.has_fallback;
    // The merged feature runs at the earliest stage any of its requests named.
    m.stage[0] = std::min(m.stage[0], r.stage[0]);
    m.stage[1] = std::min(m.stage[1], r.stage[1]);
  }

  CompiledPlan out;
  Stages required_stage{};
  std::uint32_t next_bit = 1;
  for (const FeatureRequest& r : merged) {
    const bool uses_global_bit = r.global && r.max_value == 1;
    // A global on/off feature shares bit 0 and costs nothing. Others take enough bits for their
    // maximum, at most 8: a maximum of 3 needs 2 bits, a plain maximum of 1 needs 1.
    const std::uint32_t bits =
        uses_global_bit ? 0 : std::min<std::uint32_t>(8, std::bit_width(r.max_value));
    // A maximum of 0 means switched off. A feature whose bits no longer fit in the mask is left
    // out, while later ones needing fewer bits may still get in.
    if (r.max_value == 0 || next_bit + bits >= 32) continue;
    PlannedFeature f;
    f.tag = r.tag;
    f.stage = r.stage;
    f.gsub_index = gsub.find(r.tag);
    f.gpos_index = gpos.find(r.tag);
    // Recorded before the check for missing indices, so a required feature that is absent from the
    // language's list still runs at the stage it was requested for. Without a request it stays at
    // stage 0.
    if (gsub.required_tag == r.tag) required_stage[0] = r.stage[0];
    if (gpos.required_tag == r.tag) required_stage[1] = r.stage[1];
    if (!f.gsub_index && !f.gpos_index) {
      if (!r.has_fallback) continue;
      f.needs_fallback = true;
    }
    if (uses_global_bit) {
      f.mask = 1;
      f.shift = 0;
    } else {
      f.shift = next_bit;
      // With next_bit 1 and a global maximum of 3, shift is 1 and the mask 0b110; the default 3
      // adds 0b110 to global_mask, and the next feature starts at bit 3.
      f.mask = ((1u << bits) - 1) << next_bit;
      out.global_mask |= (r.default_value << f.shift) & f.mask;
      next_bit += bits;
    }
    out.features.push_back(f);
  }

  // stage_ holds the index of the last stage, hence one more list than its value; trailing stages
  // may stay empty.
  out.gsub_stages.resize(stage_[0] + 1);
  out.gpos_stages.resize(stage_[1] + 1);
  auto fill = [&](TableFeatures& t, std::vector<std::vector<PlannedLookup>>& stages,
                  std::size_t which, GlyphTableKind kind) {
    if (!t.table) return;
    if (t.required_index) {
      // Mask 1 is the shared global bit, so the required feature's lookups need no bits of their
      // own.
      add_lookups(stages[std::min(required_stage[which], stages.size() - 1)], *t.table,
                  *t.required_index, 1);
    }
    for (const PlannedFeature& f : out.features) {
      auto index = which == 0 ? f.gsub_index : f.gpos_index;
      if (index) add_lookups(stages[f.stage[which]], *t.table, *index, f.mask);
    }
    // Runs after both the required and the requested lookups are in, so that a lookup used by both
    // is merged into one entry.
    finish_stages(stages, t, kind);
  };
  fill(gsub, out.gsub_stages, 0, GlyphTableKind::Gsub);
  fill(gpos, out.gpos_stages, 1, GlyphTableKind::Gpos);
  return out;
}

}  // namespace tovu_text::shape
