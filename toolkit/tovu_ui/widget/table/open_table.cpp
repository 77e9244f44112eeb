#include <fmt/core.h>

#include <bit>
#include <cmath>
#include <optional>

#include "tovu_ui/stop.h"
#include "tovu_ui/widget/access_slots.h"
#include "tovu_ui/widget/table.h"

namespace tovu_ui::widget {

namespace {

using layout::Size;
using table::TableState;

constexpr float kGrowth = 0.5f;      // a fit-content column widens past this
constexpr float kHeaderLag = 0.01f;  // the header trails the body by more than this

}  // namespace

ui::Ui OpenTable::row(std::uint64_t r) {
  const bool selectable = config.selection_mode != table::SelectionMode::None;
  bool selected = false;
  if (selectable && many_selected_) {
    selected = table_ui.memory<TableState>(TableState::memory_id(config.id), [r](TableState& s) {
      return s.selection.selected.contains(r);
    });
  } else if (selectable) {
    selected = only_selected_ == r;
  }
  // Rows are built for every row in view in every frame: the builder's fields are set in
  // place rather than through its chained calls, each of which moves the whole builder.
  ui::NodeBuilder node = body.row_node(r, table::row_id(config.id, r));
  access::AccessNode& a = *node.access_;
  a.role = access::AccessRole::TableRow;
  a.numbers[kPositionInSet] = static_cast<float>(r + 1);
  a.numbers[kSetSize] = static_cast<float>(config.row_count);
  a.selected = selected;
  if (selectable) a.actions.push_back(access::actions::Click{});
  // Every row has the same tracks, read when the row is committed: no row allocates its own.
  node.tracks_ref_ = &row_tracks;
  node.kind_ = style::WidgetKind::TableRow;
  node.style_->width = Size::fixed(row_width);
  // Every row sets the same width and height: the style's key is made once.
  const std::optional<float>& height = body.source.fixed_height;
  node.style_key_ =
      row_key_.of(*node.style_, std::bit_cast<std::uint32_t>(row_width),
                  height ? std::uint64_t{std::bit_cast<std::uint32_t>(*height)} | 1ull << 32 : 0);
  if (selectable) node.senses_.click = node.senses_.hover = true;
  if (striped && r % 2 == 1) node.variant_.emplace("odd");
  const ui::Ui outer = node.ui;
  const Id id = node.id;
  last_row_ = r;
  last_row_cells_ = table::cell_id_prefix(id);
  const NodeIndex index = std::move(node).commit(std::nullopt).second;
  return ui::Ui(outer.context, id, id, index, outer.floating_owner);
}

Id OpenTable::cell_id(std::uint64_t r, std::uint64_t c) const {
  if (c >= config.columns.size()) {
    stop_program(fmt::format("table cell: column index {} out of range for {} columns", c,
                             config.columns.size()));
  }
  // The cells follow their row: its part of their ids is hashed once, when it was opened.
  const tovu_core::IdHasher prefix =
      last_row_ == r ? last_row_cells_ : table::cell_id_prefix(table::row_id(config.id, r));
  return table::cell_id(prefix, c);
}

ui::Ui OpenTable::cell(const ui::Ui& row, std::uint64_t r, std::uint64_t c) {
  const Id id = cell_id(r, c);
  const table::Column& column = config.columns[c];
  // Set in place, as the row's fields are: a fresh builder's style is empty.
  ui::NodeBuilder node(row, id);
  node.kind_ = style::WidgetKind::TableCell;
  node.access_->role = access::AccessRole::Cell;
  style::Style& s = *node.style_;
  s.grid_placement = style::GridPlacement{static_cast<std::uint16_t>(c), 0, 1, 1};
  s.justify = table::justify_of(column.align);
  if (column.width.kind == table::ColumnWidth::Kind::FitContent) {
    s.max_lines = 0;
    s.ellipsis = false;
    fit_cells_.push_back({r, c, id});
  }
  // A column's cells set the same style: its key is made once.
  if (c < kKeyedColumns) {
    node.style_key_ = cell_keys_[c].of(
        s, c,
        std::uint64_t{static_cast<std::uint8_t>(column.align)} |
            (column.width.kind == table::ColumnWidth::Kind::FitContent ? 256u : 0u));
  }
  return std::move(node).begin().second;
}

Response OpenTable::text_cell(const ui::Ui& row, std::uint64_t r, std::uint64_t c,
                              std::string_view text, std::optional<tovu_core::color::Color> color) {
  const Id id = cell_id(r, c);
  const table::Column& column = config.columns[c];
  ui::NodeBuilder node(row, id);
  node.kind_ = style::WidgetKind::TableCell;
  node.access_->role = access::AccessRole::Cell;
  node.name_view_ = text;
  node.wrap = false;
  style::Style& s = *node.style_;
  s.grid_placement = style::GridPlacement{static_cast<std::uint16_t>(c), 0, 1, 1};
  // As large as its line and placed as the column aligns, the text sits where a cell as large
  // as its track would place a label; a fit-content column reads the width it needs from it.
  s.align_self = style::Align::Center;
  s.justify_self = table::align_of(column.align);
  const bool fit = column.width.kind == table::ColumnWidth::Kind::FitContent;
  if (fit) {
    // Unclipped, the cell is as wide as its text, which the column then widens to.
    s.max_lines = 0;
    s.ellipsis = false;
    s.clip = false;
    fit_cells_.push_back({r, c, id});
  }
  if (color) s.color(*color);
  // Within a pass a column's shape stays, so a column's text cells differ only by colour: the
  // key is made again when the colour changes, and a cell without one has keys of its own.
  if (c < kKeyedColumns) {
    const auto bits = [](float v) { return std::uint64_t{std::bit_cast<std::uint32_t>(v)}; };
    node.style_key_ =
        color ? text_cell_keys_[2 * c + 1].of(s, bits(color->r) | bits(color->g) << 32,
                                              bits(color->b) | bits(color->a) << 32)
              : text_cell_keys_[2 * c].of(s, 0);
  }
  return std::move(node).text(text).show();
}

table::TableResponse OpenTable::end() && {
  const ui::Ui ui = table_ui;
  // Ending the body hands its list of rows back: what is read of them is read first.
  const std::vector<std::uint64_t>& built_rows = body.rows();
  const scroll::RowRange built = built_rows.empty()
                                     ? scroll::RowRange{0, 0}
                                     : scroll::RowRange{built_rows.front(), built_rows.back() + 1};

  // The widest content each fit-content column showed last frame, header included.
  std::vector<table::ColumnWidest>& widest = widest_;
  widest.clear();
  widest.reserve(config.columns.size());
  for (std::uint64_t i = 0; i < config.columns.size(); ++i) {
    if (config.columns[i].width.kind != table::ColumnWidth::Kind::FitContent) continue;
    float w = 0;
    if (auto h = ui.previous_layout(table::header_cell_id(config.id, i))) w = h->content_size.x;
    widest.push_back({i, w});
  }
  // Row by row. A cell built this pass, met in the order the rows and columns are walked here,
  // has its id at hand; any other's id is made, its row's part once for all its cells.
  if (!widest.empty()) {
    std::size_t next = 0;
    for (std::uint64_t r : built_rows) {
      std::optional<tovu_core::IdHasher> prefix;
      for (table::ColumnWidest& w : widest) {
        Id id;
        if (next < fit_cells_.size() && fit_cells_[next].row == r &&
            fit_cells_[next].column == w.column) {
          id = fit_cells_[next++].id;
        } else {
          if (!prefix) prefix = table::cell_id_prefix(table::row_id(config.id, r));
          id = table::cell_id(*prefix, w.column);
        }
        const auto cell = ui.previous_layout(id);
        if (cell && !std::isnan(cell->content_size.x)) {
          w.width = std::fmax(w.width, cell->content_size.x);
        }
      }
    }
  }
  std::move(body).end();
  bool grew = false;
  table::TableResponse out;
  ui.memory<TableState>(TableState::memory_id(config.id), [&](TableState& s) {
    s.visible_rows = built;
    for (const table::ColumnWidest& w : widest) {
      float& known = s.content_widths.at(w.column);
      if (w.width > known + kGrowth) {
        known = w.width;
        grew = true;
      }
    }
    out.sort = s.sort;
    out.selection = s.selection;
    // Every row and the header have copied the tracks by now.
    s.kept_tracks = std::move(tracks);
    s.kept_row_tracks = std::move(row_tracks);
    s.kept_fit_cells = std::move(fit_cells_);
    s.kept_widest = std::move(widest_);
  });

  const float x = ui.memory<scroll::ScrollState>(scroll_area::state_id(table::body_id(config.id)),
                                                 [](scroll::ScrollState& s) { return s.offset.x; });
  ui.memory<scroll::ScrollState>(scroll_area::state_id(Id::with(config.id, "header area")),
                                 [x](scroll::ScrollState& s) {
                                   s.offset.x = x;
                                   s.velocity = {0, 0};
                                   s.target.reset();
                                 });
  if (grew) {
    ui.request_discard();
    ui.request_redraw();
  } else if (std::abs(x - header_offset) > kHeaderLag) {
    ui.request_discard();
  }
  out.activated = changes.activated;
  out.context = changes.context;
  out.sort_changed = changes.sort_changed;
  out.selection_changed = changes.selection_changed;
  out.response = response;
  return out;
}

}  // namespace tovu_ui::widget
