/*
 * Turns a table's settings into an open table whose rows the caller then fills. Input comes first:
 * begin applies the frame's events to the state kept under the table's id, and the column widths
 * are resolved from that state afterwards, so a drag shows in the same frame. The resolved widths
 * become one set of grid tracks, which the header row uses at once and the returned OpenTable
 * carries on for the body rows. The header is a scroll area of its own, given the body's sideways
 * offset before it is built. Lists kept in the state are moved out here and travel in the
 * OpenTable.
 */
#include "tovu_ui/widget/table.h"

#include <cmath>

#include "tovu_ui/widget/access_slots.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/state_view.h"
#include "tovu_ui/widget/table/column_widths.h"
#include "tovu_ui/widget/table/header.h"

namespace tovu_ui::ui {

// The caller's source location goes into the id, and the sort, the dragged widths and the
// selection are all kept under that id.
widget::Table Ui::table(std::uint64_t rows, std::source_location loc) const {
  return widget::Table(*this, counted_id(loc), rows);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {

using layout::Size;
using table::TableState;

constexpr float kFiller = 0.5f;  // left over width that still gets no filler track

// A separate id from the body's gives the header a scroll state of its own, which follow_body
// overwrites.
Id header_area_id(Id table) {
  return Id::with(table, "header area");
}

// The header follows the body sideways; it never moves on its own.
float follow_body(const ui::Ui& ui, Id table) {
  const float x = ui.memory<scroll::ScrollState>(scroll_area::state_id(table::body_id(table)),
                                                 [](scroll::ScrollState& s) { return s.offset.x; });
  // Velocity and target are cleared along with the offset, since either one left over could carry
  // the header away from the body's position.
  ui.memory<scroll::ScrollState>(scroll_area::state_id(header_area_id(table)),
                                 [x](scroll::ScrollState& s) {
                                   s.offset.x = x;
                                   s.velocity = {0, 0};
                                   s.target.reset();
                                 });
  return x;
}

style::Style cell_style(const table::Column& column, std::uint64_t index) {
  style::Style s;
  s.grid_placement = style::GridPlacement{static_cast<std::uint16_t>(index), 0, 1, 1};
  s.justify = table::justify_of(column.align);
  // A fit-content column takes its width from its content, so its header text is not to be cut
  // short with an ellipsis.
  if (column.width.kind == table::ColumnWidth::Kind::FitContent) {
    s.max_lines = 0;
    s.ellipsis = false;
  }
  return s;
}

// Builds one cell per column, each holding a label, an arrow if the table is sorted by it and a
// resizer if it can be resized. The ids come from the same functions read_pointer uses, which is
// how input on these nodes finds its column.
void build_header(const ui::Ui& table_ui, const table::TableConfig& config,
                  const layout::GridTracks& row_tracks, float row_width,
                  const std::optional<table::TableSort>& sort, const style::ThemeTokens& tokens) {
  ScrollArea area(table_ui, header_area_id(config.id));
  area.role = access::AccessRole::None;
  OpenScrollArea open =
      std::move(area).focusable(false).axes(ScrollAxes::Horizontal).bars(BarStyle::Hidden).begin();
  // Set in place rather than through chained calls, each of which moves the whole builder.
  ui::NodeBuilder row_node(open.content, Id::with(config.id, "header row"));
  // Just the address is stored, so the tracks must outlive the commit of this row. The caller
  // moves them into the OpenTable after this function has returned.
  row_node.tracks_ref_ = &row_tracks;
  row_node.kind_ = style::WidgetKind::TableRow;
  row_node.variant_.emplace("header");
  row_node.access_->role = access::AccessRole::TableRow;
  // The row is as wide as its tracks and not as the visible area, which lets the header scroll as
  // far as the columns reach.
  row_node.style_->width = Size::fixed(row_width);
  const ui::Ui row = std::move(row_node).begin().second;
  for (std::uint64_t i = 0; i < config.columns.size(); ++i) {
    const table::Column& c = config.columns[i];
    // A sort naming a column past the end matches no cell, and then no arrow is drawn.
    const bool sorted = sort && sort->column == i;
    ui::NodeBuilder cell_node(row, table::header_cell_id(config.id, i));
    cell_node.kind_ = style::WidgetKind::TableCell;
    cell_node.variant_.emplace("header");
    access::AccessNode& a = *cell_node.access_;
    a.role = access::AccessRole::ColumnHeader;
    a.name = c.header_text;
    // The number is 0 for ascending and 1 for descending; an unsorted column gets no entry at all,
    // so it can't be taken for an ascending one.
    if (sorted) a.numbers[kSortDirection] = static_cast<float>(sort->order);
    if (c.sortable) a.actions.push_back(access::actions::Click{});
    // These are the senses read_pointer asks for on a header cell; change both together.
    cell_node.senses_.click = cell_node.senses_.hover = cell_node.senses_.focus = c.sortable;
    // This assignment replaces the whole style, so the pointer cursor has to be set after it.
    cell_node.style_ = cell_style(c, i);
    if (c.sortable) cell_node.style_->cursor = style::CursorShape::Pointer;
    const ui::Ui cell = std::move(cell_node).begin().second;

    ui::NodeBuilder text = cell.node();
    text.wrap = false;
    text.kind_ = style::WidgetKind::Label;
    text.text_view_ = c.header_text;
    std::move(text).show();
    if (sorted) {
      const float side = 0.7f * tokens.space_lg;
      const tovu_core::color::Color color = tokens.text;
      const table::SortOrder order = sort->order;
      ui::NodeBuilder arrow = cell.node();
      arrow.style_->width = Size::fixed(side);
      arrow.style_->height = Size::fixed(side);
      // The paths are kept by the arrow's node.
      arrow.paint_.emplace([=](ui::UiCanvas& canvas, Rect r, const Response& shown) {
        canvas.context.with_memory([&](Memory& m) {
          auto& kept = m.get_or_default<table::KeptArrows>(Id::with(shown.id, "sort arrow"));
          table::paint_arrow(canvas.canvas, kept, r, order, color);
        });
      });
      std::move(arrow).show();
    }
    // The resizer is a child of the header cell, pinned to its top right corner at full height,
    // with click, drag and hover senses of its own.
    if (c.resizable) {
      ui::NodeBuilder resizer(cell, table::resizer_id(config.id, i));
      resizer.kind_ = style::WidgetKind::ColumnResizer;
      resizer.senses_.click = resizer.senses_.drag = resizer.senses_.hover = true;
      resizer.style_->height = Size::percent(100);
      resizer.style_->pin = style::Pin{style::Anchor::TopRight, 0, 0};
      std::move(resizer).show();
    }
  }
  std::move(open).end();
}

}  // namespace

// Consumes the builder: the columns move into the config and from there into the OpenTable. The
// steps depend on each other: seed the sort, apply input, resolve widths, build the header, open
// the body.
OpenTable Table::begin() && {
  // The tokens alone: a copy of the whole theme costs more than the rest of this function.
  const style::ThemeTokens tokens =
      read_state(ui.context, "Table::begin", [](StateView s) { return s.tokens(); });
  const float height = row_height.value_or(tokens.control_height);
  const Id memory = TableState::memory_id(id);
  ui.memory<TableState>(memory, [&](TableState& s) {
    // The flag, and not an empty sort, marks the first frame. A user who clicks the sort away
    // would otherwise get the initial one back on the next frame.
    if (s.sort_seeded) return;
    s.sort_seeded = true;
    s.sort = initial_sort;
  });

  table::TableConfig config{std::move(columns), id, row_count, height, selection_mode};
  // Applying the same input twice would do harm: one header click would go from ascending on to
  // descending. A repeated pass therefore gets the stored decision back instead of running
  // apply_events again.
  const Decided<table::TableChanges> decided = decide_in_frame<table::TableChanges>(
      ui, key_mix(id, "changes"), [&] { return table::apply_events(ui, config); });
  table::TableChanges changes = decided.value;
  if (decided.replayed) {
    // Reported by the pass that made them; the repeat still reveals and places the menu.
    changes.activated.reset();
    changes.sort_changed = changes.selection_changed = false;
    if (changes.context) changes.context->response.secondary_clicked = false;
  }
  const Id body = table::body_id(id);
  // A row reached by keyboard takes precedence over the caller's scroll_to. The request is made
  // before the body list is opened below.
  if (std::optional<std::uint64_t> row = changes.reveal ? changes.reveal : scroll_to) {
    virtual_list::request_row(ui, body, *row);
  }

  float available = 0;
  // The body's last rectangle gives the width: 402 with a border of 1 leaves 400. Before any
  // layout exists the width is estimated from the space on offer, less four borders, so 404 leaves
  // 400.
  if (std::optional<frame::PreviousLayout> laid = ui.previous_layout(body)) {
    available = laid->rect.width() - 2 * tokens.border_width;
  } else {
    available = ui.available_rect().width() - 4 * tokens.border_width;
  }
  const BarLayout bars = BarLayout::of(ui, body, ScrollAxes::Both, bar_mode);
  // A classic bar takes its thickness from the columns when shown; with other bar styles the
  // columns keep the full width.
  if (bar_mode == BarStyle::Classic && bars.vertical.shown) available -= bars.vertical.thickness;

  std::optional<table::TableSort> sort;
  // Negative zero is the exact neutral element of float addition, so the first width is added
  // unchanged.
  float sum = -0.0f;
  std::vector<Size> tracks;
  // The header row and every body row share one set of tracks, read as each is committed.
  layout::GridTracks row_tracks;
  std::vector<table::BuiltCell> fit_cells;
  std::vector<table::ColumnWidest> widest;
  std::optional<std::uint64_t> only_selected;
  bool many_selected = false;
  ui.memory<TableState>(memory, [&](TableState& s) {
    // The frame's input is in: nothing changes the selection until the table ends.
    if (s.selection.selected.size() > 1) {
      // With no row selected, the flag stays false and only_selected stays empty, which keeps
      // none, one and many apart.
      many_selected = true;
    } else if (!s.selection.selected.empty()) {
      only_selected = *s.selection.selected.begin();
    }
    // The result stays in the state because apply_pointer takes a drag's starting width from it in
    // a later frame.
    table::resolve_widths_into(s.resolved_widths, config.columns, s.user_widths, s.content_widths,
                               available);
    sort = s.sort;
    // The lists the last frame handed back: written over, no new room asked for.
    tracks = std::move(s.kept_tracks);
    row_tracks = std::move(s.kept_row_tracks);
    fit_cells = std::move(s.kept_fit_cells);
    widest = std::move(s.kept_widest);
    fit_cells.clear();
    tracks.clear();
    // One extra place is for the filler track that may follow the columns.
    tracks.reserve(s.resolved_widths.size() + 1);
    for (float w : s.resolved_widths) {
      sum += w;
      tracks.push_back(Size::fixed(w));
    }
  });
  // With 400 available and columns of 120 and 200, the leftover 80 becomes a third track and the
  // row is 400 wide. With 300 available the leftover is clamped to 0, and the row stays 320 wide
  // and scrolls sideways.
  const float leftover = std::fmax(available - sum, 0.0f);
  float row_width = sum;
  if (leftover > kFiller) {
    tracks.push_back(Size::fixed(leftover));
    row_width += leftover;
  }
  // Assigning into the lists reuses the room they brought from the last frame. The single row
  // track takes the whole row height.
  row_tracks.columns.assign(tracks.begin(), tracks.end());
  row_tracks.rows.assign(1, Size::fraction(1));
  row_tracks.implicit_row = Size::automatic();
  row_tracks.implicit_column = Size::automatic();

  ui::NodeBuilder table_node(ui, id);
  table_node.kind_ = style::WidgetKind::Table;
  table_node.access_->role = access::AccessRole::Table;
  table_node.access_->name = name_;
  // An empty own style merges into nothing: the node is left without one, as it resolves alike.
  if (!own_style.empty()) {
    table_node.style_.remake(
        [&](style::Style s) { return style::Style::merge(std::move(s), own_style); });
  }
  auto [response, table_ui] = std::move(table_node).begin();

  // Must come before build_header, so that the header area opens at the body's offset.
  const float header_offset = follow_body(ui, id);
  build_header(table_ui, config, row_tracks, row_width, sort, tokens);

  VirtualList list(table_ui, body, row_count);
  list.area.role = access::AccessRole::None;
  list.area = std::move(list.area).axes(ScrollAxes::Both).bars(bar_mode);
  OpenVirtualList open = std::move(list).row_height(height).begin();

  // Resizing a column does not count as a change here, and a repeated pass reports false because
  // its flags were cleared above.
  response.changed = changes.sort_changed || changes.selection_changed;
  // The values are matched to OpenTable's members by position, so their order must follow the
  // declaration there. The members after row_tracks are set by name below.
  OpenTable out{
      changes,  std::move(open), std::move(config), std::move(tracks), row_width,
      table_ui, response,        header_offset,     striped,           std::move(row_tracks)};
  out.fit_cells_ = std::move(fit_cells);
  out.widest_ = std::move(widest);
  out.only_selected_ = only_selected;
  out.many_selected_ = many_selected;
  return out;
}

}  // namespace tovu_ui::widget
