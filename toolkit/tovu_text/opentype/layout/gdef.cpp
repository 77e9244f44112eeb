#include "tovu_text/opentype/layout/gdef.h"

#include <algorithm>
#include <utility>

#include "tovu_text/glyph_buffer.h"

namespace tovu_text::opentype::layout {

namespace {

// A class definition at the offset word at `at`: none for offset 0, failure when it does not
// parse.
bool class_def_at(Bytes b, std::size_t at, std::optional<ClassDef>& out) {
  auto off = read_u16_at(b, at);
  if (!off) return false;
  if (*off == 0) return true;
  if (*off > b.size()) return false;
  out = ClassDef::parse(b.subspan(*off));
  return out.has_value();
}

// The coverage of mark glyph set `set`; none when the sets or that set are missing or broken.
std::optional<Coverage> mark_set_coverage(const std::optional<Bytes>& sets, std::uint16_t set) {
  if (!sets) return std::nullopt;
  Bytes d = *sets;
  if (d.size() < 4 || read_u16_at(d, 0) != 1) return std::nullopt;
  if (set >= *read_u16_at(d, 2)) return std::nullopt;
  auto off = read_u32_at(d, 4 + 4 * std::size_t{set});
  if (!off || *off > d.size() || d.size() - *off < 4) return std::nullopt;
  return Coverage::parse(d.subspan(*off));
}

}  // namespace

std::optional<Gdef> Gdef::parse(Bytes b) {
  if (b.size() < 6 || read_u16_at(b, 0) != 1) return std::nullopt;
  Gdef g;
  if (!class_def_at(b, 4, g.glyph_classes)) return std::nullopt;
  if (b.size() < 12) return std::nullopt;
  if (!class_def_at(b, 10, g.mark_attach_classes)) return std::nullopt;
  if (*read_u16_at(b, 2) >= 2) {
    if (b.size() < 14) return std::nullopt;
    std::uint16_t off = *read_u16_at(b, 12);
    if (off > b.size()) return std::nullopt;
    if (off != 0) g.mark_glyph_sets = b.subspan(off);
  }
  return g;
}

void Gdef::resolve(std::size_t glyph_count) {
  glyph_count = std::min<std::size_t>(glyph_count, 0x10000);
  resolved_glyph_classes_.resize(glyph_count);
  resolved_mark_attach_classes_.resize(glyph_count);
  for (std::size_t g = 0; g < glyph_count; ++g) {
    const auto glyph = static_cast<GlyphId>(g);
    resolved_glyph_classes_[g] = static_cast<std::uint8_t>(glyph_class_searched(glyph));
    resolved_mark_attach_classes_[g] = mark_attach_class_searched(glyph);
  }
  // Sets past the count the table gives stay searched (and so answer false).
  resolved_mark_sets_.clear();
  std::size_t sets = 0;
  if (mark_glyph_sets && mark_glyph_sets->size() >= 4 && read_u16_at(*mark_glyph_sets, 0) == 1) {
    sets = *read_u16_at(*mark_glyph_sets, 2);
  }
  constexpr std::size_t kMaxSetSpan = 4096;
  for (std::size_t s = 0; s < sets; ++s) {
    MarkSet m;
    m.coverage = mark_set_coverage(mark_glyph_sets, static_cast<std::uint16_t>(s));
    if (m.coverage) m.resolved = ResolvedCoverage::of(*m.coverage, kMaxSetSpan);
    resolved_mark_sets_.push_back(std::move(m));
  }
}

GlyphClass Gdef::glyph_class_searched(GlyphId g) const {
  if (!glyph_classes) return GlyphClass::Unclassified;
  std::uint16_t c = glyph_classes->class_of(g);
  return c > 4 ? GlyphClass::Unclassified : static_cast<GlyphClass>(c);
}

std::uint16_t Gdef::mark_attach_class_searched(GlyphId g) const {
  return mark_attach_classes ? mark_attach_classes->class_of(g) : 0;
}

bool Gdef::in_mark_glyph_set_searched(std::uint16_t set, GlyphId g) const {
  auto cov = mark_set_coverage(mark_glyph_sets, set);
  return cov && cov->contains(g);
}

}  // namespace tovu_text::opentype::layout

namespace tovu_text {

// Here rather than beside the buffer: the buffer sits below the layout tables.
void GlyphBuffer::set_glyph_classes(const opentype::layout::Gdef* gdef) {
  if (!gdef || !gdef->glyph_classes) return;
  for (GlyphInfo& info : infos) {
    info.glyph_class = gdef->glyph_class(info.glyph);
    info.mark_attach_class = gdef->mark_attach_class(info.glyph);
  }
}

}  // namespace tovu_text
