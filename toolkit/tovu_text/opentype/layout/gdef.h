#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_text/glyph_buffer.h"
#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout {

// The parts of GDEF that shaping reads: glyph classes, mark attachment classes and mark glyph
// sets. Attachment points and ligature carets are not read.
struct Gdef {
  std::optional<ClassDef> glyph_classes;
  std::optional<ClassDef> mark_attach_classes;
  std::optional<Bytes> mark_glyph_sets;  // from its offset to the end of GDEF

  static std::optional<Gdef> parse(Bytes b);
  // Reads both class definitions for every glyph below `glyph_count` into arrays, which the
  // look-ups below then answer from; glyphs past them are still searched. Also reads each mark
  // glyph set's coverage once, for the set look-up.
  void resolve(std::size_t glyph_count);
  // 0 without glyph classes; values above 4 read as 0.
  GlyphClass glyph_class(GlyphId g) const {
    return g < resolved_glyph_classes_.size() ? static_cast<GlyphClass>(resolved_glyph_classes_[g])
                                              : glyph_class_searched(g);
  }
  std::uint16_t mark_attach_class(GlyphId g) const {
    return g < resolved_mark_attach_classes_.size() ? resolved_mark_attach_classes_[g]
                                                    : mark_attach_class_searched(g);
  }
  // The same from the class definitions themselves, never from the arrays.
  GlyphClass glyph_class_searched(GlyphId g) const;
  std::uint16_t mark_attach_class_searched(GlyphId g) const;
  // Whether the glyph is in mark glyph set `set`; false when the sets are missing or broken.
  bool in_mark_glyph_set(std::uint16_t set, GlyphId g) const {
    if (set < resolved_mark_sets_.size()) return resolved_mark_sets_[set].contains(g);
    return in_mark_glyph_set_searched(set, g);
  }
  // The same, the set's coverage found and parsed on every call.
  bool in_mark_glyph_set_searched(std::uint16_t set, GlyphId g) const;

 private:
  // Each glyph's answer of the searched look-ups above, for glyphs below the arrays' size.
  std::vector<std::uint8_t> resolved_glyph_classes_;
  std::vector<std::uint16_t> resolved_mark_attach_classes_;
  // One per set the table names, each answering as the searched look-up does: an unreadable
  // set holds no glyph.
  struct MarkSet {
    std::optional<Coverage> coverage;
    std::optional<ResolvedCoverage> resolved;  // when its span is narrow enough

    bool contains(GlyphId g) const {
      if (resolved) return resolved->index(g).has_value();
      return coverage && coverage->contains(g);
    }
  };
  std::vector<MarkSet> resolved_mark_sets_;
};

}  // namespace tovu_text::opentype::layout
