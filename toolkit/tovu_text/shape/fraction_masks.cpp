/*
 * Looks for the fraction slash U+2044 and marks the decimal digits on both sides of it with the
 * fraction features.
 */
#include "tovu_text/shape/fraction_masks.h"

#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {

void set_fraction_masks(const ShapePlan& plan, std::span<const ClusteredCharacter> characters,
                        GlyphBuffer& buffer) {
  const std::uint32_t frac = plan.feature_mask(Tag("frac"));
  // Without `frac` in the plan nothing is marked, even if `numr` or `dnom` is there.
  if (frac == 0 && !plan.feature(Tag("frac"))) return;
  const std::uint32_t numerator = plan.feature_mask(Tag("numr")) | frac;
  const std::uint32_t denominator = plan.feature_mask(Tag("dnom")) | frac;
  auto is_digit = [&](std::size_t i) {
    return unicode::general_category_of(characters[i].character) == unicode::GeneralCategory::Nd;
  };
  const std::size_t n = std::min(characters.size(), buffer.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (characters[i].character != 0x2044) continue;
    // The range grows from the slash over adjoining digits and may hold the slash alone. In 1⁄2⁄3
    // the 2 belongs to both ranges and gets numerator and denominator bits.
    std::size_t start = i, end = i + 1;
    while (start > 0 && is_digit(start - 1)) --start;
    while (end < n && is_digit(end)) ++end;
    buffer.unsafe_to_break(start, end);
    for (std::size_t j = start; j < i; ++j) buffer.infos[j].mask |= numerator;
    buffer.infos[i].mask |= frac;
    for (std::size_t j = i + 1; j < end; ++j) buffer.infos[j].mask |= denominator;
  }
}

}  // namespace tovu_text::shape
