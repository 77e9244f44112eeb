#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu_ui/ui/self_move.h"
#include "tovu_ui/widget/table/table_response.h"
#include "tovu_ui/widget/virtual_list.h"

namespace tovu_ui::widget {

class OpenTable;

// Rows of cells under a header of column titles. The caller fills the cells of the rows in
// view; the table sizes the columns, remembers the sort (the caller orders its rows), resizes
// columns and selects rows.
class Table {
 public:
  Table(ui::Ui ui, Id id, std::uint64_t rows) : ui(std::move(ui)), id(id), row_count(rows) {}
  Table(const Table&) = default;
  Table& operator=(const Table&) = default;
  Table(Table&&) noexcept = default;
  Table& operator=(Table&& other) noexcept { return ui::move_assign(*this, std::move(other)); }

  Table&& name(std::string_view text) && {
    name_.emplace(text);
    return std::move(*this);
  }
  Table&& column_with(table::Column column) && {
    columns.push_back(std::move(column));
    return std::move(*this);
  }

  OpenTable begin() &&;
  // begin; for every row in view its row and then fn(cell Ui, row, column) per column; end.
  template <class F>
  table::TableResponse show(F&& fn) &&;

  std::optional<std::uint64_t> scroll_to;
  style::Style own_style;
  std::vector<table::Column> columns;
  std::optional<std::string> name_;
  ui::Ui ui;
  std::optional<float> row_height;
  std::optional<table::TableSort> initial_sort;
  Id id;
  std::uint64_t row_count = 0;
  bool striped = true;
  table::SelectionMode selection_mode = table::SelectionMode::None;
  BarStyle bar_mode = BarStyle::Classic;
};

class OpenTable {
 public:
  // The body's rows, not a copy of them.
  const std::vector<std::uint64_t>& rows() const { return body.rows(); }
  ui::Ui row(std::uint64_t r);
  ui::Ui cell(const ui::Ui& row, std::uint64_t r, std::uint64_t c);
  // The id of cell `c` of row `r`; stops when there is no such column.
  Id cell_id(std::uint64_t r, std::uint64_t c) const;
  // A cell of one line of text and nothing else, drawn as a cell holding a label: the cell
  // carries the text itself, one node where a cell and a label take two. It is as large as its
  // text and placed in its track as the column aligns, so a fit-content column widens to it.
  Response text_cell(const ui::Ui& row, std::uint64_t r, std::uint64_t c, std::string_view text,
                     std::optional<tovu_core::color::Color> color = std::nullopt);
  // Leaves `config` as it is: a caller may take back the room of its columns afterwards.
  table::TableResponse end() &&;

  table::TableChanges changes;
  OpenVirtualList body;
  table::TableConfig config;
  std::vector<layout::Size> tracks;
  float row_width = 0;
  ui::Ui table_ui;
  Response response;
  float header_offset = 0;
  bool striped = true;
  // The rows' grid tracks (`tracks` and one row), the header's too.
  layout::GridTracks row_tracks;
  // The row opened last, whose cells come next.
  std::uint64_t last_row_ = ~std::uint64_t{0};
  tovu_core::IdHasher last_row_cells_{};  // the cell ids' row part of that row
  // The fit-content cells built so far, in order: the end reads their widths by these ids
  // instead of hashing every one again.
  std::vector<table::BuiltCell> fit_cells_{};
  // Filled and read by the end; kept by the table from frame to frame for its room.
  std::vector<table::ColumnWidest> widest_{};
  // The selection as `begin` read it, after the frame's input: each row asks whether it is
  // selected, and one or no selected row is answered here without a look into memory.
  std::optional<std::uint64_t> only_selected_{};
  bool many_selected_ = false;
  // The keys of the rows' style and of the first columns' cells' styles, made once a pass.
  static constexpr std::size_t kKeyedColumns = 8;
  ui::SharedKey row_key_{};
  std::array<ui::SharedKey, kKeyedColumns> cell_keys_{};
  std::array<ui::SharedKey, 2 * kKeyedColumns> text_cell_keys_{};  // without and with a colour
};

template <class F>
table::TableResponse Table::show(F&& fn) && {
  OpenTable open = std::move(*this).begin();
  const std::size_t columns = open.config.columns.size();
  for (std::uint64_t r : open.rows()) {
    const ui::Ui row = open.row(r);
    for (std::uint64_t c = 0; c < columns; ++c) fn(open.cell(row, r, c), r, c);
  }
  return std::move(open).end();
}

}  // namespace tovu_ui::widget
