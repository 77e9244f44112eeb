#pragma once

// Anchors and mark arrays, shared by the three mark attachments.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

struct Anchor {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// An anchor of format 1, 2 or 3 (points and device tables unused).
std::optional<Anchor> read_anchor(Bytes b);

struct MarkRecord {
  std::uint16_t mark_class;
  Anchor anchor;
};

struct MarkArray {
  Bytes bytes;
  std::uint16_t count = 0;

  // The mark array at a 16-bit offset read at `at`; none when it does not fit.
  static std::optional<MarkArray> at_offset(Bytes subtable, std::size_t at);
  std::optional<MarkRecord> record(std::uint16_t index) const;
};

// The two coverages of a mark attachment subtable: from the arrays the plan resolved where the
// context has them (they exist only where both coverages parse), else parsed from the bytes.
struct AttachmentCoverages {
  const ResolvedAttachment* resolved = nullptr;
  std::optional<Coverage> marks, targets;

  // None when the bytes route would find a coverage malformed.
  static std::optional<AttachmentCoverages> of(Bytes subtable, const ApplyContext& ctx);
  std::optional<std::uint16_t> mark_index(GlyphId g) const {
    return resolved ? resolved->marks.index(g) : marks->index(g);
  }
  std::optional<std::uint16_t> target_index(GlyphId g) const {
    return resolved ? resolved->targets.index(g) : targets->index(g);
  }
};

struct MatrixAnchor {
  bool malformed = false;
  std::optional<Anchor> anchor;
};
// Row `row`, column `column` of an anchor matrix (u16 row count, then rows of offsets).
MatrixAnchor anchor_in_matrix(Bytes matrix, std::size_t row, std::size_t columns,
                              std::size_t column);

// Attaches the glyph at `position` to the glyph at `base`.
void attach_mark(ApplyContext& ctx, std::size_t base, Anchor mark, Anchor base_anchor);

// The plan's reading of the subtable being applied, when it has one with the header read.
inline const ResolvedAttachment* resolved_attachment(const ApplyContext& ctx) {
  if (!ctx.resolved || !ctx.resolved->attachment || !ctx.resolved->attachment->classes) {
    return nullptr;
  }
  return &*ctx.resolved->attachment;
}

// Attaches as the bytes route does with the cell it would read: none where the cell is
// malformed, false where it is empty.
std::optional<bool> attach_at_cell(ApplyContext& ctx, std::size_t target,
                                   const ResolvedAttachment::Mark& mark,
                                   const ResolvedAttachment::Cell& cell);

}  // namespace tovu_text::opentype::layout::gpos
