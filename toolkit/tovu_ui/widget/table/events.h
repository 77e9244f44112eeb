#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/table/column.h"
#include "tovu_ui/widget/table/table_state.h"

namespace tovu_ui::widget::table {

// The settings one frame's build and input handling share.
struct TableConfig {
  std::vector<Column> columns;
  Id id;
  std::uint64_t row_count = 0;
  float row_height = 24;
  SelectionMode selection_mode = SelectionMode::None;
};

struct RowContext {
  std::uint64_t row = 0;
  Response response;  // with the row's rectangles of the previous frame
};

// What one frame's input did; decided once per frame.
struct TableChanges {
  std::optional<std::uint64_t> activated;
  std::optional<std::uint64_t> reveal;
  std::optional<RowContext> context;
  bool sort_changed = false;
  bool selection_changed = false;
};

struct ResizeFact {
  float distance = 0;
  bool started = false;
  bool dragging = false;
  bool stopped = false;
  bool double_clicked = false;
};

struct PointerFacts {
  std::optional<std::uint64_t> header_clicked;
  std::optional<std::uint64_t> clicked_row;
  std::optional<std::uint64_t> activated_row;
  std::vector<ResizeFact> resize_facts;
  std::optional<RowContext> context;
  bool shift = false;
  bool command = false;
};

struct KeyFacts {
  bool moved = false;
  std::uint64_t target = 0;
  bool shift = false;
  bool all = false;
  bool toggle = false;
  bool activate = false;
};

Id body_id(Id table);
Id header_cell_id(Id table, std::uint64_t column);
Id resizer_id(Id table, std::uint64_t column);
Id row_id(Id table, std::uint64_t row);
// A cell's id is Id::with(row, "cell", column): the row's part is hashed once for all its
// cells, as the cells are built and read every frame.
tovu_core::IdHasher cell_id_prefix(Id row);
Id cell_id(tovu_core::IdHasher prefix, std::uint64_t column);

// Clicks on the header and the resizers, and on the rows the latest finished frame built.
PointerFacts read_pointer(const ui::Ui& ui, const TableConfig& config,
                          scroll::RowRange visible_rows);
void apply_pointer(TableState& state, const PointerFacts& facts, const TableConfig& config,
                   TableChanges& changes);
std::uint64_t rows_per_page(const ui::Ui& ui, const TableConfig& config);
KeyFacts read_keys(const ui::Ui& ui, const TableConfig& config, std::optional<std::uint64_t> cursor,
                   std::uint64_t page);
void apply_keys(TableState& state, const KeyFacts& keys, const TableConfig& config,
                TableChanges& changes);

// The frame's input: header clicks, resizers, row clicks and, while the body has focus, keys.
TableChanges apply_events(const ui::Ui& ui, const TableConfig& config);

}  // namespace tovu_ui::widget::table
