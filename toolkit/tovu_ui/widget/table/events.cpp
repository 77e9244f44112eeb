/*
 * Translates a frame's pointer and keyboard input into changes of the table's state. Each kind of
 * input goes through two steps: a read function gathers plain facts without touching the table's
 * state, then an apply function changes the sort, widths or selection and notes in TableChanges
 * what happened. apply_events runs the pointer pair first and the key pair second, so keys act on
 * the selection the pointer left.
 */
#include "tovu_ui/widget/table/events.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/scroll_area/keyboard.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::table {

namespace {

using tovu_core::input::NamedKey;

Senses senses(bool click, bool drag, bool hover, bool focus) {
  Senses s;
  s.click = click;
  s.drag = drag;
  s.hover = hover;
  s.focus = focus;
  return s;
}

template <class F>
void with_state(const ui::Ui& ui, Id table, F&& fn) {
  ui.memory<TableState>(TableState::memory_id(table), std::forward<F>(fn));
}

}  // namespace

Id body_id(Id table) {
  return Id::with(table, "body");
}
Id header_cell_id(Id table, std::uint64_t column) {
  return Id::with(table, "header cell", column);
}
Id resizer_id(Id table, std::uint64_t column) {
  return Id::with(table, "resizer", column);
}
Id row_id(Id table, std::uint64_t row) {
  return Id::with(table, "row", row);
}
// Row, then "cell", then column must be hashed in this order, or the ids would differ from those
// Id::with makes.
tovu_core::IdHasher cell_id_prefix(Id row) {
  tovu_core::IdHasher h;
  h.write_int(row.value);
  tovu_core::write_key(h, "cell");
  return h;
}
// The prefix is taken by value, so the caller's hasher stays as it was and serves the next column.
Id cell_id(tovu_core::IdHasher prefix, std::uint64_t column) {
  tovu_core::write_key(prefix, column);
  return Id{prefix.finish()};
}

PointerFacts read_pointer(const ui::Ui& ui, const TableConfig& config,
                          scroll::RowRange visible_rows) {
  return read_state(ui.context, "a table's pointer", [&](StateView s) {
    PointerFacts f;
    f.shift = s.input().modifiers.shift;
    f.command = s.input().modifiers.cmd;
    const auto& inter = s.interaction();
    // Every fact read below comes from the frame's facts: without any, each answer is blank.
    if (inter.facts.empty()) return f;
    for (std::uint64_t i = 0; i < config.columns.size(); ++i) {
      const Column& c = config.columns[i];
      if (c.sortable &&
          inter.response(header_cell_id(config.id, i), senses(true, false, true, true)).clicked) {
        f.header_clicked = i;
      }
      if (c.resizable) {
        const Response r =
            inter.response(resizer_id(config.id, i), senses(true, true, true, false));
        const ResizeFact fact{r.drag_delta.x, r.drag_started, r.dragged, r.drag_ended,
                              r.double_clicked};
        // A blank fact changes nothing: the list is made only when a resizer has something.
        if (fact.distance != 0 || fact.started || fact.dragging || fact.stopped ||
            fact.double_clicked) {
          // The list gets one entry per column at the first fact worth keeping, so an index in it
          // is a column index. It stays empty when no resizer was used.
          if (f.resize_facts.size() < config.columns.size()) {
            f.resize_facts.resize(config.columns.size());
          }
          f.resize_facts[i] = fact;
        }
      }
    }
    // Without selection the rows are not looked at, so such a table reports no activated row and
    // no context row either.
    if (config.selection_mode == SelectionMode::None) return f;
    for (std::uint64_t r = visible_rows.start; r < visible_rows.end; ++r) {
      Response row = inter.response(row_id(config.id, r), senses(true, false, true, false));
      if (row.clicked) f.clicked_row = r;
      if (row.double_clicked) f.activated_row = r;
      if (row.secondary_clicked) {
        // The row's rectangles are filled in from the retained previous frame, if there is one,
        // before the response is copied into the context.
        if (const frame::RetainedFrame* kept = s.previous_frame()) kept->fill_rects(row);
        f.context = RowContext{r, row};
      }
    }
    return f;
  });
}

// Clicks on one header cycle through ascending, descending and unsorted; a click on another column
// starts again at ascending. Dragged widths are written with at(), which throws on a short list,
// so fit_to_columns has to run first.
void apply_pointer(TableState& state, const PointerFacts& f, const TableConfig& config,
                   TableChanges& changes) {
  if (f.header_clicked) {
    const std::uint64_t c = *f.header_clicked;
    if (!state.sort || state.sort->column != c) {
      state.sort = TableSort{c, SortOrder::Ascending};
    } else if (state.sort->order == SortOrder::Ascending) {
      state.sort = TableSort{c, SortOrder::Descending};
    } else {
      state.sort.reset();
    }
    changes.sort_changed = true;
  }
  for (std::uint64_t i = 0; i < f.resize_facts.size(); ++i) {
    const ResizeFact& r = f.resize_facts[i];
    ColumnResize& drag = state.resize;
    // A double click drops the dragged width, returning the column to its own rule, and ends any
    // drag so that the same frame can't set a width again.
    if (r.double_clicked) {
      state.user_widths.at(i).reset();
      drag.active = false;
      continue;
    }
    if (r.started) {
      // The drag starts from the width last shown. A column that has not been resolved yet has
      // none and starts from 0.
      const float start = i < state.resolved_widths.size() ? state.resolved_widths[i] : 0.0f;
      drag = ColumnResize{true, i, start, 0};
    }
    // Movement counts for the column whose drag is recorded in the state; facts from another
    // resizer are ignored unless they start a drag.
    const bool ours = r.started || (drag.active && drag.column == i);
    if (ours && (r.started || r.dragging)) {
      // The sum of movement is not clamped, just the width made from it. From 100, moving by -130
      // gives 0, and moving back by 50 gives 20, so the edge stays under the pointer.
      drag.moved += r.distance;
      state.user_widths.at(i) = std::fmax(drag.start_width + drag.moved, 0.0f);
    }
    if (ours && r.stopped) drag.active = false;
  }
  if (f.clicked_row) {
    changes.selection_changed |=
        state.selection.click(*f.clicked_row, config.selection_mode, f.shift, f.command);
  }
  changes.activated = f.activated_row;
  changes.context = f.context;
}

// A page is one row less than fit whole, so a row stays in view as a landmark: a height of 250
// with rows of 24 fits 10 and moves by 9. The result is at least 1, also before the body has a
// layout.
std::uint64_t rows_per_page(const ui::Ui& ui, const TableConfig& config) {
  float h = 0;
  if (std::optional<frame::PreviousLayout> body = ui.previous_layout(body_id(config.id))) {
    h = body->rect.height();
  }
  const float n = std::floor(h / std::fmax(config.row_height, 1.0f));
  const std::uint64_t whole = n > 0 ? static_cast<std::uint64_t>(n) : 0;
  return whole > 1 ? whole - 1 : 1;
}

KeyFacts read_keys(const ui::Ui& ui, const TableConfig& config, std::optional<std::uint64_t> cursor,
                   std::uint64_t page) {
  KeyFacts k;
  // An empty table has no row to move to, and the subtraction below would wrap around.
  if (config.row_count == 0) return k;
  const std::uint64_t last = config.row_count - 1;
  struct Move {
    NamedKey key;
    bool repeats;
    std::uint64_t target;
  };
  // Targets stay within the rows: with 100 rows and a page of 9, PageDown from 95 gives 99 and
  // PageUp from 5 gives 0. Without a cursor, ArrowUp starts at the last row and the other relative
  // moves at the first.
  const Move moves[] = {
      {NamedKey::ArrowDown, true, cursor ? std::min(last, *cursor + 1) : 0},
      {NamedKey::ArrowUp, true, cursor ? (*cursor > 0 ? *cursor - 1 : 0) : last},
      {NamedKey::PageDown, true, cursor ? std::min(last, *cursor + page) : 0},
      {NamedKey::PageUp, true, cursor && *cursor >= page ? *cursor - page : 0},
      {NamedKey::Home, false, 0},
      {NamedKey::End, false, last},
  };
  // If several of these keys are down in one frame, each is claimed and the last one in the list
  // sets the target.
  for (const Move& m : moves) {
    const bool down = m.repeats ? ui.key_pressed_or_repeated(m.key) : ui.key_pressed(m.key);
    if (!down) continue;
    scroll_area::claim_key(ui, m.key);
    k.moved = true;
    k.target = m.target;
  }
  const tovu_core::input::Modifiers mods =
      ui.with_input([](const auto& in) { return in.modifiers; });
  k.shift = mods.shift;
  tovu_core::input::Modifiers command;
  command.cmd = true;
  k.all = ui.shortcut({command, tovu_core::input::Key::from_char('a')});
  // Space counts just without modifiers, while Enter below is accepted with any.
  if (mods == tovu_core::input::Modifiers{} && ui.key_pressed(NamedKey::Space)) {
    scroll_area::claim_key(ui, NamedKey::Space);
    k.toggle = true;
  }
  if (ui.key_pressed(NamedKey::Enter)) {
    scroll_area::claim_key(ui, NamedKey::Enter);
    k.activate = true;
  }
  return k;
}

// The move is applied first, so select all, Space and Enter in the same frame work on the cursor
// it left.
void apply_keys(TableState& state, const KeyFacts& k, const TableConfig& config,
                TableChanges& changes) {
  TableSelection& sel = state.selection;
  const SelectionMode mode = config.selection_mode;
  if (k.moved) {
    changes.selection_changed |= sel.click(k.target, mode, k.shift, false);
    // Set even when the selection did not change, so pressing ArrowDown on the last row still
    // brings it into view.
    changes.reveal = k.target;
  }
  if (k.all) changes.selection_changed |= sel.select_all(config.row_count, mode);
  if (k.toggle && sel.cursor) {
    // In multi mode Space acts as a click with the command key held; in single mode it is a plain
    // click.
    changes.selection_changed |= sel.click(*sel.cursor, mode, false, mode == SelectionMode::Multi);
  }
  if (k.activate && sel.cursor) changes.activated = sel.cursor;
}

TableChanges apply_events(const ui::Ui& ui, const TableConfig& config) {
  TableChanges changes;
  scroll::RowRange visible_rows;
  with_state(ui, config.id, [&](TableState& s) {
    // The state is fitted to this frame's columns and rows before anything indexes it, as both
    // counts may have changed since the last frame.
    s.fit_to_columns(config.columns.size());
    s.selection.limit_to(config.row_count);
    visible_rows = s.visible_rows;
  });
  const PointerFacts pointer = read_pointer(ui, config, visible_rows);
  if (pointer.clicked_row) ui.request_focus(body_id(config.id));
  with_state(ui, config.id, [&](TableState& s) { apply_pointer(s, pointer, config, changes); });

  // Sorting and resizing are already done at this point; the keys serve row selection alone.
  if (config.selection_mode == SelectionMode::None) return changes;
  const bool body_focused = read_state(
      ui.context, "a table's keys", [&](StateView s) { return s.focused() == body_id(config.id); });
  if (!body_focused) return changes;
  const std::uint64_t page = rows_per_page(ui, config);
  std::optional<std::uint64_t> cursor;
  // The cursor is read after the pointer was applied, so an arrow key in the same frame moves on
  // from the clicked row.
  with_state(ui, config.id, [&](TableState& s) { cursor = s.selection.cursor; });
  const KeyFacts keys = read_keys(ui, config, cursor, page);
  with_state(ui, config.id, [&](TableState& s) { apply_keys(s, keys, config, changes); });
  return changes;
}

}  // namespace tovu_ui::widget::table
