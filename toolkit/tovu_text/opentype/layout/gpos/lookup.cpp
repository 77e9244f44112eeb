#include "tovu_text/opentype/layout/gpos/lookup.h"

#include "tovu_text/opentype/layout/chaining_context.h"
#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/gpos/cursive.h"
#include "tovu_text/opentype/layout/gpos/mark_to_base.h"
#include "tovu_text/opentype/layout/gpos/mark_to_ligature.h"
#include "tovu_text/opentype/layout/gpos/mark_to_mark.h"
#include "tovu_text/opentype/layout/gpos/pair_adjustment.h"
#include "tovu_text/opentype/layout/gpos/single_adjustment.h"

namespace tovu_text::opentype::layout::gpos {

namespace {

struct Resolved {
  std::uint16_t type;
  Bytes bytes;
};

std::optional<Resolved> resolve(std::uint16_t type, Bytes s) {
  if (type != 9) return Resolved{type, s};
  if (s.size() < 8 || read_u16_at(s, 0) != 1) return std::nullopt;
  std::uint16_t target = *read_u16_at(s, 2);
  std::uint32_t off = *read_u32_at(s, 4);
  if (off > s.size() || target == 9) return std::nullopt;
  return Resolved{target, s.subspan(off)};
}

}  // namespace

std::optional<bool> apply_subtable(std::uint16_t lookup_type, Bytes subtable, ApplyContext& ctx) {
  auto r = resolve(lookup_type, subtable);
  if (!r) return std::nullopt;
  switch (r->type) {
    case 1:
      return apply_single_adjustment(r->bytes, ctx);
    case 2:
      return apply_pair_adjustment(r->bytes, ctx);
    case 3:
      return apply_cursive_attachment(r->bytes, ctx);
    case 4:
      return apply_mark_to_base(r->bytes, ctx);
    case 5:
      return apply_mark_to_ligature(r->bytes, ctx);
    case 6:
      return apply_mark_to_mark(r->bytes, ctx);
    case 7:
      return apply_context(r->bytes, ctx);
    case 8:
      return apply_chaining_context(r->bytes, ctx);
    default:
      return false;
  }
}

std::optional<Coverage> subtable_coverage(std::uint16_t lookup_type, Bytes subtable) {
  auto r = resolve(lookup_type, subtable);
  if (!r) return std::nullopt;
  if (r->type >= 1 && r->type <= 6) return Coverage::at_offset(r->bytes, 2);
  if (r->type == 7) return first_input_coverage(r->bytes);
  if (r->type == 8) return chaining_first_input_coverage(r->bytes);
  return std::nullopt;
}

}  // namespace tovu_text::opentype::layout::gpos
