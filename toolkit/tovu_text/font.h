#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_text/font_data.h"
#include "tovu_text/font_error.h"
#include "tovu_text/font_metrics.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/glyph_outlines.h"
#include "tovu_text/opentype/name.h"
#include "tovu_text/opentype/reader.h"
#include "tovu_text/opentype/variation_selectors.h"
#include "tovu_text/tag.h"

namespace tovu_text {

namespace opentype {
class OutlineSink;
struct GlyfScratch;
struct OutlineScratch;
}  // namespace opentype

// The parsed tables of a face, private to the font engine (font_inner.h).
struct FontInner;

// A shared handle to a parsed face; copies share it.
class Font final : public GlyphOutlines {
 public:
  static std::expected<Font, FontError> parse(FontData data, std::uint32_t face_index);

  // Unique in the process, starting at 1; caches key on it.
  std::uint64_t id() const;
  // The tables, for the engine's own readers, which include font_inner.h.
  const FontInner& inner() const { return *inner_; }
  opentype::Bytes bytes() const;

  std::uint16_t glyph_count() const;
  std::uint16_t units_per_em() const;
  const FontMetrics& metrics() const;
  const opentype::FontNames& names() const;

  // The bytes of the first table with this tag, when it lies inside the data.
  std::optional<opentype::Bytes> table(Tag tag) const;

  std::optional<GlyphId> glyph_for_char(char32_t c) const;
  bool has_glyph_for(char32_t c) const { return glyph_for_char(c).has_value(); }

  // The glyph of a character followed by a variation selector.
  opentype::VariationSelectors::Mapping variation_glyph(char32_t c, char32_t selector) const;

  // Horizontal advance in font units; 0 for glyphs not below the glyph count.
  std::uint16_t advance_width(GlyphId glyph) const;

  // The legacy kern table's value for the pair; 0 without one.
  std::int16_t legacy_kerning(GlyphId left, GlyphId right) const;

  // The glyph's outline in font units, y up; none for a glyph without a usable outline. A font
  // is shared, so the decoding works in the caller's scratch; the form without one makes its
  // own, for callers that outline a glyph now and then.
  std::optional<tovu_gfx::Path> outline(GlyphId glyph, opentype::OutlineScratch& scratch) const;
  std::optional<tovu_gfx::Path> outline(GlyphId glyph) const override;

  // Writes the glyph's outline in font units to the sink. False for a glyph without a usable
  // outline; the sink's contents must then be thrown away.
  bool outline_to(GlyphId glyph, opentype::OutlineSink& sink, opentype::GlyfScratch& scratch) const;
  bool outline_to(GlyphId glyph, opentype::OutlineSink& sink) const;

  friend bool operator==(const Font& a, const Font& b) { return a.id() == b.id(); }

 private:
  explicit Font(std::shared_ptr<const FontInner> inner) : inner_(std::move(inner)) {}

  std::shared_ptr<const FontInner> inner_;
};

}  // namespace tovu_text
