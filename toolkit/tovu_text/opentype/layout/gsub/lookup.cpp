#include "tovu_text/opentype/layout/gsub/lookup.h"

#include "tovu_text/opentype/layout/chaining_context.h"
#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/gsub/alternate.h"
#include "tovu_text/opentype/layout/gsub/ligature.h"
#include "tovu_text/opentype/layout/gsub/multiple.h"
#include "tovu_text/opentype/layout/gsub/reverse_chaining.h"
#include "tovu_text/opentype/layout/gsub/single.h"

namespace tovu_text::opentype::layout::gsub {

namespace {

struct Resolved {
  std::uint16_t type;
  Bytes bytes;
};

// Extension subtables (type 7) point at the real one; an extension of an extension is skipped.
std::optional<Resolved> resolve(std::uint16_t type, Bytes s) {
  if (type != 7) return Resolved{type, s};
  if (s.size() < 8 || read_u16_at(s, 0) != 1) return std::nullopt;
  std::uint16_t target = *read_u16_at(s, 2);
  std::uint32_t off = *read_u32_at(s, 4);
  if (off > s.size() || target == 7) return std::nullopt;
  return Resolved{target, s.subspan(off)};
}

}  // namespace

std::optional<bool> apply_subtable(std::uint16_t lookup_type, Bytes subtable, ApplyContext& ctx) {
  auto r = resolve(lookup_type, subtable);
  if (!r) return std::nullopt;
  switch (r->type) {
    case 1:
      return apply_single_substitution(r->bytes, ctx);
    case 2:
      return apply_multiple_substitution(r->bytes, ctx);
    case 3:
      return apply_alternate_substitution(r->bytes, ctx);
    case 4:
      return apply_ligature_substitution(r->bytes, ctx);
    case 5:
      return apply_context(r->bytes, ctx);
    case 6:
      return apply_chaining_context(r->bytes, ctx);
    case 8:
      return apply_reverse_chaining_substitution(r->bytes, ctx);
    default:
      return std::nullopt;
  }
}

std::optional<Coverage> subtable_coverage(std::uint16_t lookup_type, Bytes subtable) {
  auto r = resolve(lookup_type, subtable);
  if (!r) return std::nullopt;
  switch (r->type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
      return Coverage::at_offset(r->bytes, 2);
    case 5:
      return first_input_coverage(r->bytes);
    case 6:
      return chaining_first_input_coverage(r->bytes);
    default:
      return std::nullopt;
  }
}

}  // namespace tovu_text::opentype::layout::gsub
