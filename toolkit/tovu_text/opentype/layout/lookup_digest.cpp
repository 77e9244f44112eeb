#include "tovu_text/opentype/layout/lookup_digest.h"

#include "tovu_text/opentype/layout/coverage.h"
#include "tovu_text/opentype/layout/gpos/lookup.h"
#include "tovu_text/opentype/layout/gsub/lookup.h"

namespace tovu_text::opentype::layout {

GlyphDigest subtable_digest(GlyphTableKind kind, std::uint16_t lookup_type, Bytes subtable) {
  std::optional<Coverage> cov = kind == GlyphTableKind::Gsub
                                    ? gsub::subtable_coverage(lookup_type, subtable)
                                    : gpos::subtable_coverage(lookup_type, subtable);
  if (!cov) return GlyphDigest::full();
  GlyphDigest d;
  const std::uint8_t* p = cov->records.data();
  if (cov->format == 1) {
    for (std::size_t i = 0; i < cov->count; ++i) d.add(u16_unchecked(p + 2 * i));
  } else {
    for (std::size_t i = 0; i < cov->count; ++i) {
      d.add_range(u16_unchecked(p + 6 * i), u16_unchecked(p + 6 * i + 2));
    }
  }
  return d;
}

LookupDigest LookupDigest::build(GlyphTableKind kind, const Lookup& lookup) {
  LookupDigest out;
  for (std::size_t i = 0; i < lookup.subtable_count(); ++i) {
    auto sub = lookup.subtable(i);
    if (!sub) continue;
    out.subtables.push_back(subtable_digest(kind, lookup.lookup_type, *sub));
    out.union_digest.add(out.subtables.back());
  }
  return out;
}

}  // namespace tovu_text::opentype::layout
