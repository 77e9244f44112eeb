#pragma once

// The working state of one shaping call: glyph records in logical order and, once positioning
// has begun, one position per glyph.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovu_text/glyph_id.h"

namespace tovu_text::opentype::layout {
struct Gdef;
}

namespace tovu_text {

// Mask bit of glyphs whose characters are hidden (default ignorables); never a feature bit.
inline constexpr std::uint32_t kHiddenMask = 0x8000'0000u;

// A glyph's GDEF class; glyphs of fonts without classes are told bases from marks by character.
enum class GlyphClass : std::uint8_t {
  Unclassified = 0,
  Base = 1,
  Ligature = 2,
  Mark = 3,
  Component = 4,
};

struct GlyphInfo {
  std::size_t cluster = 0;
  std::uint32_t mask = 0;
  GlyphId glyph = 0;
  std::uint16_t mark_attach_class = 0;
  std::uint8_t syllable = 0;
  std::uint8_t shaper_category = 0;
  std::uint8_t shaper_position = 0;
  GlyphClass glyph_class = GlyphClass::Unclassified;
  std::uint8_t lig_kind = 0;  // 0 none, 1 ligature, 2 attached to a ligature component
  std::uint8_t lig_id = 0;
  std::uint8_t lig_comp = 0;
  bool unsafe_to_break = false;
  bool substituted = false;
  bool ligated = false;
  bool multiplied = false;

  std::uint8_t ligature_id() const { return lig_kind != 0 ? lig_id : 0; }
  std::uint8_t ligature_component() const { return lig_kind == 2 ? lig_comp : 0; }
};

struct GlyphPosition {
  std::int32_t x_advance = 0;
  std::int32_t y_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  std::int32_t attach_chain = 0;  // attached glyph's index minus this one's; 0 when not attached
  std::uint8_t attach_kind = 0;   // 0 none, 1 mark, 2 cursive

  friend bool operator==(const GlyphPosition&, const GlyphPosition&) = default;
};

struct ShapedGlyph {
  std::size_t cluster = 0;
  std::int32_t x_advance = 0;
  std::int32_t y_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  GlyphId glyph = 0;
  bool unsafe_to_break = false;
  bool cluster_start = false;

  friend bool operator==(const ShapedGlyph&, const ShapedGlyph&) = default;
};

struct GlyphBuffer {
  std::vector<GlyphInfo> infos;
  std::vector<GlyphPosition> positions;  // empty until positioning starts
  std::uint8_t next_lig_id = 0;          // the last ligature id handed out

  std::size_t size() const { return infos.size(); }
  void clear() {
    infos.clear();
    positions.clear();
    next_lig_id = 0;
  }

  // Makes [start, end) one cluster, widened over whole clusters at its edges; returns the new
  // start.
  std::size_t merge_clusters(std::size_t start, std::size_t end);
  void unsafe_to_break(std::size_t start, std::size_t end);
  void replace_with_sequence(std::size_t index, std::span<const GlyphId> glyphs);
  void set_glyph_classes(const opentype::layout::Gdef* gdef);
  // One position per glyph with its advance; every other field 0.
  template <class AdvanceFn>
  void start_positioning(AdvanceFn&& advance) {
    positions.assign(infos.size(), GlyphPosition{});
    for (std::size_t i = 0; i < infos.size(); ++i) positions[i].x_advance = advance(infos[i].glyph);
  }
  // The glyphs in buffer order, or last first when `reversed`.
  void shaped_glyphs(std::vector<ShapedGlyph>& out, bool reversed = false) const;
};

}  // namespace tovu_text
