/*
 * Shapes text with HarfBuzz and copies the outcome into plain structs that tests hold against our
 * own runs and plans. A test wraps font bytes in an HbFont, then asks hb_shape_text for glyphs or
 * hb_plan_lookups for GSUB and GPOS lookup indices. The glyphs go to exactly_equal, with describe
 * printing both runs for a failure message, while the lookups are compared as LookupSets with
 * those our_plan_lookups takes from a ShapePlan. HbFont borrows its bytes, so they must outlive
 * it; the HarfBuzz buffers, plans and sets are created and released within one call.
 */
#pragma once

// HarfBuzz as a black box on the very bytes the program carries: shaping and plan lookups to
// compare ours against.

#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/shape/shape_plan.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::shape::testing {

struct HbGlyph {
  std::uint32_t glyph;
  std::uint32_t cluster;
  // In font units, because HbFont keeps the default scale. The vertical advance is not kept, so no
  // comparison here sees it.
  std::int32_t x_advance, x_offset, y_offset;
};

class HbFont {
 public:
  explicit HbFont(std::span<const std::uint8_t> bytes) {
    // Read-only mode with no destroy callback makes the blob point at the caller's bytes instead
    // of copying them. Freeing them while this object lives would leave the face reading dead
    // memory.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    face_ = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, so this drops only ours.
    hb_blob_destroy(blob);
    font_ = hb_font_create(face_);  // default scale: font units
  }
  ~HbFont() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
  }
  // A copy would release the same face and font a second time in its destructor. No move is
  // declared either, so code that needs to hand one around keeps it behind a pointer.
  HbFont(const HbFont&) = delete;
  HbFont& operator=(const HbFont&) = delete;

  hb_font_t* font() const { return font_; }
  hb_face_t* face() const { return face_; }

 private:
  hb_face_t* face_;
  hb_font_t* font_;
};

inline hb_script_t hb_script_of(unicode::Script s) {
  std::string_view tag = unicode::script_tag(s);
  // Passing the length means the tag needs no terminating NUL.
  return hb_script_from_string(tag.data(), static_cast<int>(tag.size()));
}

inline std::vector<hb_feature_t> hb_features(std::span<const FeatureSetting> features) {
  std::vector<hb_feature_t> out;
  for (const FeatureSetting& f : features) {
    // The global start and end make every setting apply to the whole buffer.
    out.push_back({HB_TAG(f.tag.bytes[0], f.tag.bytes[1], f.tag.bytes[2], f.tag.bytes[3]), f.value,
                   HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  }
  return out;
}

// Direction and script set, no language (never the process locale), default flags.
inline std::vector<HbGlyph> hb_shape_text(const HbFont& font, std::string_view text,
                                          unicode::Script script, bool rtl,
                                          std::span<const FeatureSetting> features) {
  hb_buffer_t* buf = hb_buffer_create();
  // HarfBuzz numbers clusters by byte offset into this UTF-8 text, which makes them comparable
  // with ours: after one three-byte character the next starts at cluster 3.
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, hb_script_of(script));
  auto feats = hb_features(features);
  hb_shape(font.font(), buf, feats.data(), static_cast<unsigned>(feats.size()));
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<HbGlyph> out;
  for (unsigned i = 0; i < n; ++i) {
    // After hb_shape the codepoint field holds a glyph index, no longer a character. The values
    // are copied because both arrays belong to the buffer destroyed below.
    out.push_back(
        {info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
  }
  hb_buffer_destroy(buf);
  return out;
}

struct LookupSets {
  std::set<unsigned> gsub, gpos;
};

inline LookupSets hb_plan_lookups(const HbFont& font, unicode::Script script, bool rtl,
                                  std::span<const FeatureSetting> features) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  props.script = hb_script_of(script);
  auto feats = hb_features(features);
  hb_shape_plan_t* plan = hb_shape_plan_create(font.face(), &props, feats.data(),
                                               static_cast<unsigned>(feats.size()), nullptr);
  LookupSets out;
  for (auto [tag, set] : {std::pair{HB_OT_TAG_GSUB, &out.gsub}, {HB_OT_TAG_GPOS, &out.gpos}}) {
    hb_set_t* s = hb_set_create();
    hb_ot_shape_plan_collect_lookups(plan, tag, s);
    // Starting from the invalid value makes hb_set_next yield the smallest member first; it
    // returns false after the last one, and at once for an empty set.
    for (hb_codepoint_t v = HB_SET_VALUE_INVALID; hb_set_next(s, &v);) set->insert(v);
    hb_set_destroy(s);
  }
  hb_shape_plan_destroy(plan);
  return out;
}

// Flattens the stages into sets, so a comparison shows which lookups a plan uses but not their
// order, their stage or how often they occur.
inline LookupSets our_plan_lookups(const ShapePlan& plan) {
  LookupSets out;
  for (const auto& stage : plan.gsub_stages) {
    for (const PlannedLookup& l : stage) out.gsub.insert(l.lookup_index);
  }
  for (const auto& stage : plan.gpos_stages) {
    for (const PlannedLookup& l : stage) out.gpos.insert(l.lookup_index);
  }
  return out;
}

inline std::string describe(const std::vector<ShapedGlyph>& ours,
                            const std::vector<HbGlyph>& theirs) {
  std::ostringstream s;
  s << "\n  ours:     ";
  for (const auto& g : ours) {
    s << g.glyph << "@" << g.cluster << "+" << g.x_advance << "(" << g.x_offset << "," << g.y_offset
      << ") ";
  }
  s << "\n  HarfBuzz: ";
  for (const auto& g : theirs) {
    s << g.glyph << "@" << g.cluster << "+" << g.x_advance << "(" << g.x_offset << "," << g.y_offset
      << ") ";
  }
  return s.str();
}

// Our clusters may be coarser: each of ours is one of HarfBuzz's and never after its own.
inline bool clusters_agree(const std::vector<ShapedGlyph>& ours,
                           const std::vector<HbGlyph>& theirs) {
  std::set<std::size_t> starts;
  for (const auto& g : theirs) starts.insert(g.cluster);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // Indexes theirs by our position, so theirs must be at least as long; exactly_equal checks the
    // sizes first. With HarfBuzz clusters 0 and 3, ours may be 0 and 0, but 3 and 3 fails because
    // 3 lies after 0, and 0 and 2 fails because no HarfBuzz cluster starts at 2.
    if (!starts.count(ours[i].cluster) || ours[i].cluster > theirs[i].cluster) return false;
  }
  return true;
}

// Glyphs, advances and offsets must match index by index, but clusters only have to pass
// clusters_agree, so a run with coarser clusters still counts as equal.
inline bool exactly_equal(const std::vector<ShapedGlyph>& ours,
                          const std::vector<HbGlyph>& theirs) {
  if (ours.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const auto& a = ours[i];
    const auto& b = theirs[i];
    if (a.glyph != b.glyph || a.x_advance != b.x_advance || a.x_offset != b.x_offset ||
        a.y_offset != b.y_offset) {
      return false;
    }
  }
  return clusters_agree(ours, theirs);
}

// Gives a view of the carried bytes, not a copy, or an empty span when no carried font has that
// name.
inline std::span<const std::uint8_t> carried_font_bytes(std::string_view name) {
  for (const auto& f : collection::font_files()) {
    if (f.name == name) return f.bytes;
  }
  return {};
}

}  // namespace tovu_text::shape::testing
