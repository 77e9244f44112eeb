#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_core/id.h"
#include "tovu_ui/scroll/row_plan.h"

namespace tovu_ui::widget::virtual_list {

using tovu_core::Id;

// The row at the viewport's top edge and where its top was in content coordinates.
struct Anchor {
  std::uint64_t row = 0;
  float top = 0;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

// Kept in memory under the list id mixed with "virtual list".
struct ListState {
  std::optional<std::uint64_t> pending_row;  // waits to be brought into view
  std::optional<Anchor> anchor;              // chosen by the latest build
  std::optional<Anchor> previous_anchor;     // the anchor when this frame began
  std::vector<scroll::RowRange> built_ranges;
  // The open list's rows between passes: each pass lists its rows into the same room.
  std::vector<std::uint64_t> kept_rows;
  float applied_shift = 0;    // anchor correction already made in this frame
  bool reveal_jumps = false;  // the pending row was asked for before the list had a view
};

// The row nodes' ids under one rows column: the column's word is hashed once, then each row's.
class RowIds {
 public:
  constexpr explicit RowIds(Id rows) { after_rows_.write_int(rows.value); }
  constexpr Id of(std::uint64_t row) const {
    tovu_core::IdHasher h = after_rows_;
    h.write_int(row);
    return Id{h.finish()};
  }

 private:
  tovu_core::IdHasher after_rows_;
};

// The row node's id under the rows column: no end mark between or after the two words.
constexpr Id row_id(Id rows, std::uint64_t row) {
  return RowIds(rows).of(row);
}

inline Id list_state_id(Id list) {
  return Id::with(list, "virtual list");
}
inline Id rows_id(Id list) {
  return Id::with(list, "virtual rows");
}
inline Id heights_id(Id list) {
  return Id::with(list, "row heights");
}

}  // namespace tovu_ui::widget::virtual_list
