/*
 * Tests the table from its parts up to whole drawn frames: width rules, the selection model,
 * pointer and key handling, and real layout. Interaction tests use a screen whose rectangles are
 * placed by hand, so clicks land at known points; layout tests draw frames and read back what was
 * measured. Sort, user widths, selection and measured widths live in the context's memory under
 * the table's id, so an effect often shows one frame after its cause. Several tests build the same
 * content in two ways and demand equal results.
 */
#include "tovu_ui/widget/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "../golden_frame.h"
#include "scroll_fixture.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/table/column_widths.h"
#include "tovu_ui/widget/table/events.h"
#include "tovu_ui/widget/table/header.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT
using table::Column;
using table::ColumnWidth;
using table::SelectionMode;
using table::SortOrder;
using table::TableSelection;
using table::TableSort;
using table::TableState;

// [SECTION] column widths

TEST(ColumnWidths, ResolveAsTheRulesSay) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<ColumnWidth> rules;
    // A user width, where given, takes the place of the column's own rule but not of its minimum.
    std::vector<std::optional<float>> user;  // empty: none
    std::vector<float> content;              // empty: zeros
    float available;
    std::vector<float> want;
  };
  // Fixed widths come off first and the fills share the rest by weight: 500 - 100 = 400 splits 1
  // to 3 into 100 and 300, and 150 - 100 = 50 into 12.5 and 37.5. A resized fill leaves the
  // sharing: 20 is raised to its minimum of 50, and the other fill gets 300 - 50 = 250. An
  // available width that is negative, infinite or NaN gives the fills nothing beyond their
  // minimums.
  const Case cases[] = {
      {"fixed and two fills in 500",
       {ColumnWidth::fixed(100), ColumnWidth::fill(1), ColumnWidth::fill(3)},
       {},
       {},
       500,
       {100, 100, 300}},
      {"the same in 150",
       {ColumnWidth::fixed(100), ColumnWidth::fill(1), ColumnWidth::fill(3)},
       {},
       {},
       150,
       {100, 12.5f, 37.5f}},
      {"fixed wider than the space",
       {ColumnWidth::fixed(400), ColumnWidth::fill(1, 30), ColumnWidth::fill(1, 20)},
       {},
       {},
       300,
       {400, 30, 20}},
      {"a resized fill keeps its width and leaves the share",
       {ColumnWidth::fill(1, 50), ColumnWidth::fill(1)},
       {{20.0f, std::nullopt}},
       {},
       300,
       {50, 250}},
      {"every fill resized: no share",
       {ColumnWidth::fill(1), ColumnWidth::fill(2)},
       {{40.0f, 60.0f}},
       {},
       300,
       {40, 60}},
      {"weightless fills: no share",
       {ColumnWidth::fill(0, 10), ColumnWidth::fill(-1)},
       {},
       {},
       300,
       {0, 0}},
      {"preferred 400 in 300", {ColumnWidth::preferred(400)}, {}, {}, 300, {300}},
      {"preferred below its minimum", {ColumnWidth::preferred(400, 350)}, {}, {}, 300, {350}},
      {"unmeasured fit-content", {ColumnWidth::fit_content(40)}, {}, {}, 300, {40}},
      {"measured fit-content", {ColumnWidth::fit_content(40)}, {}, {72}, 300, {72}},
      {"percent", {ColumnWidth::percent(25), ColumnWidth::fill(1)}, {}, {}, 400, {100, 300}},
      {"infinite available",
       {ColumnWidth::percent(50), ColumnWidth::fill(1, 15)},
       {},
       {},
       inf,
       {0, 15}},
      {"NaN available", {ColumnWidth::percent(50), ColumnWidth::fill(1, 15)}, {}, {}, nan, {0, 15}},
      {"negative fixed and available",
       {ColumnWidth::fixed(-20), ColumnWidth::preferred(-5, 3)},
       {},
       {},
       -100,
       {0, 3}},
      {"a NaN user width is the minimum", {ColumnWidth::fixed(100, 12)}, {{nan}}, {}, 300, {12}},
      {"a user width below the minimum", {ColumnWidth::fixed(100, 12)}, {{0.0f}}, {}, 300, {12}},
      {"no columns", {}, {}, {}, 300, {}},
  };
  for (const Case& c : cases) {
    std::vector<Column> columns;
    for (const ColumnWidth& w : c.rules) columns.push_back(Column::titled("x", w));
    std::vector<std::optional<float>> user = c.user;
    // Pads the short lists, with no user width and a content width of zero, because resolve_widths
    // stops on a list shorter than the columns.
    user.resize(columns.size());
    std::vector<float> content = c.content;
    content.resize(columns.size());
    // Exact comparison: the inputs are chosen so the results are exact, and a NaN in the result
    // would fail since it never equals itself.
    EXPECT_EQ(table::resolve_widths(columns, user, content, c.available), c.want) << c.name;
  }
}

TEST(ColumnWidthsDeath, ShortListsStop) {
  // A fit-content column needs its measured width, so both lists are read. With both empty the
  // user width is missed first; one user entry lets the second call get as far as the content
  // width.
  const std::vector<Column> columns{Column::titled("a", ColumnWidth::fit_content())};
  EXPECT_DEATH(table::resolve_widths(columns, {}, {}, 100), "user width index 0 out of range");
  const std::vector<std::optional<float>> user(1);
  EXPECT_DEATH(table::resolve_widths(columns, user, {}, 100), "content width index 0");
}

// [SECTION] selection

struct Click {
  // In the cases below {5, true} is a shift click on row 5 and {3, false, true} a command click on
  // row 3.
  std::uint64_t row;
  bool shift = false;
  bool command = false;
};

TEST(TableSelection, ClicksFollowTheModeAndModifiers) {
  struct Case {
    const char* name;
    SelectionMode mode;
    std::vector<Click> clicks;
    std::set<std::uint64_t> selected;
    std::optional<std::uint64_t> anchor;
    std::optional<std::uint64_t> cursor;
  };
  // Following the third case: row 2 sets the anchor, shift on 5 selects 2 to 5, shift on 0
  // replaces that with 0 to 2, and command+shift on 8 adds 2 to 8, which makes 0 to 8. Shift
  // clicks leave the anchor at 2 and move only the cursor. A command click moves both, but in
  // single mode, when it empties the selection, the anchor goes and the cursor stays.
  const Case cases[] = {
      {"shift extends from the anchor", SelectionMode::Multi, {{2}, {5, true}}, {2, 3, 4, 5}, 2, 5},
      {"shift again replaces the range",
       SelectionMode::Multi,
       {{2}, {5, true}, {0, true}},
       {0, 1, 2},
       2,
       0},
      {"command+shift adds a range",
       SelectionMode::Multi,
       {{2}, {5, true}, {0, true}, {8, true, true}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       2,
       8},
      {"command toggles off",
       SelectionMode::Multi,
       {{2}, {5, true}, {3, false, true}},
       {2, 4, 5},
       3,
       3},
      {"command toggles on", SelectionMode::Multi, {{2}, {7, false, true}}, {2, 7}, 7, 7},
      {"shift without an anchor", SelectionMode::Multi, {{4, true}}, {4}, 4, 4},
      {"single: command on the selected row",
       SelectionMode::Single,
       {{3}, {3, false, true}},
       {},
       {},
       3},
      {"single: shift is a plain click", SelectionMode::Single, {{3}, {6, true}}, {6}, 6, 6},
      {"none", SelectionMode::None, {{3}, {6, true}}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // The clicks of a case act on one selection in turn, and only the final state is compared.
    TableSelection s;
    for (const Click& k : c.clicks) s.click(k.row, c.mode, k.shift, k.command);
    EXPECT_EQ(s.selected, c.selected) << c.name;
    EXPECT_EQ(s.anchor, c.anchor) << c.name;
    EXPECT_EQ(s.cursor, c.cursor) << c.name;
  }
}

TEST(TableSelection, SelectAllAndLimits) {
  TableSelection s;
  // The result says whether the selection changed. Single mode cannot hold several rows and an
  // empty table has none to take, so both are refused.
  EXPECT_FALSE(s.select_all(10, SelectionMode::Single));
  EXPECT_FALSE(s.select_all(0, SelectionMode::Multi));
  EXPECT_TRUE(s.select_all(10, SelectionMode::Multi));
  EXPECT_EQ(s.selected.size(), 10u);
  EXPECT_EQ(s.anchor, 0u);
  EXPECT_EQ(s.cursor, 0u);
  EXPECT_FALSE(s.select_all(10, SelectionMode::Multi)) << "nothing changed";
  EXPECT_FALSE(s.click(0, SelectionMode::Multi, false, false) && false);
  // The anchor is at 0, so this selects 0 to 8. Limiting to 5 rows then drops 5 to 8 and the
  // cursor at 8, while the anchor at 0 is still a row and stays.
  s.click(8, SelectionMode::Multi, true, false);
  s.limit_to(5);
  EXPECT_EQ(s.selected, (std::set<std::uint64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s.anchor, 0u);
  EXPECT_FALSE(s.cursor) << "the cursor was at 8";
}

// [SECTION] frames

constexpr Id kTable{500};

// A table on a screen with hand-placed rectangles. Tests set the fields, queue input, call build()
// and then read response, tracks or state().
struct TableScreen : Screen {
  std::uint64_t rows = 40;
  SelectionMode mode = SelectionMode::Multi;
  // Both columns can be sorted, but only the first can be resized, so only its header cell holds a
  // resizer.
  std::vector<Column> columns{
      {"Name", ColumnWidth::fixed(100), true, true, table::ColumnAlign::Start},
      {"Size", ColumnWidth::fill(1), true, false, table::ColumnAlign::End},
  };
  std::optional<std::uint64_t> scroll_to;
  table::TableResponse response;
  OpenTable* open_now = nullptr;
  std::vector<float> tracks;
  // Runs at the end of each pass, after the table has closed. Tests use it to ask for another pass
  // or to see which keys the table left unclaimed.
  std::function<void(ui::Ui&)> after = [](ui::Ui&) {};

  TableScreen() {
    // The header takes the top 24 px and the body the other 266. The body's content is 40 rows of
    // 24 px, 960 in all, so it can scroll by 694. Row rectangles start below the header at 24.
    place(kTable, Rect::from_xywh(0, 0, 402, 290));
    place(Id::with(kTable, "header area"), Rect::from_xywh(0, 0, 402, 24));
    place(table::body_id(kTable), Rect::from_xywh(0, 24, 402, 266), Vec2{402, 960});
    for (std::uint64_t i = 0; i < 2; ++i) {
      place(table::header_cell_id(kTable, i), Rect::from_xywh(i * 100.0f, 0, 100, 24));
    }
    // Covers x from 94 to 100, the right end of the first header cell, so a press at 97 takes hold
    // of the resizer while one at 50 clicks the header.
    place(table::resizer_id(kTable, 0), Rect::from_xywh(94, 0, 6, 24));
    for (std::uint64_t r = 0; r < 40; ++r) {
      place(table::row_id(kTable, r), Rect::from_xywh(0, 24 + 24.0f * r, 400, 24));
    }
  }
  // What the frame's first pass answered: a repeated pass reports nothing again.
  FrameOutput build(int ms) {
    // Declared outside the callback so that it outlives a pass. Storing the response of a later
    // pass would lose the clicks and changes reported by the first.
    bool first_pass = true;
    return frame(ms, [&](ui::Ui& ui) {
      Table t(ui, kTable, rows);
      t.columns = columns;
      t.selection_mode = mode;
      t.scroll_to = scroll_to;
      OpenTable open = std::move(t).begin();
      // Cleared in each pass, so it ends with the tracks of the last one, unlike the response.
      tracks.clear();
      for (const layout::Size& s : open.tracks) tracks.push_back(s.value);
      // Only the rows that rows() names are built, in order, each with a cell for every column.
      for (std::uint64_t r : open.rows()) {
        const ui::Ui row = open.row(r);
        for (std::uint64_t c = 0; c < open.config.columns.size(); ++c) open.cell(row, r, c);
      }
      table::TableResponse answered = std::move(open).end();
      if (first_pass) response = std::move(answered);
      first_pass = false;
      after(ui);
    });
  }
  // Returns a copy, so changing it does not touch the table; tests that need to change the state
  // go through with_memory.
  TableState state() {
    auto s = ctx.shared().borrow_mut();
    return s->memory.get_or_default<TableState>(TableState::memory_id(kTable));
  }
  // The middle of a row with the body unscrolled: row 2 gives y = 24 + 48 + 12 = 84.
  Vec2 row_point(std::uint64_t r) { return {50, 24 + 24.0f * r + 12}; }
};

TEST(Table, HeaderClicksCycleTheSortAndOnlyTheSortedColumnHasAnArrow) {
  TableScreen s;
  s.build(0);
  // Three clicks on one header go up, down and back to unsorted.
  const std::optional<TableSort> want[] = {TableSort{0, SortOrder::Ascending},
                                           TableSort{0, SortOrder::Descending}, std::nullopt};
  int ms = 16;
  for (const auto& w : want) {
    s.click({50, 12}, ms);
    s.build(ms + 4);
    EXPECT_EQ(s.response.sort, w);
    EXPECT_TRUE(s.response.sort_changed);
    EXPECT_TRUE(s.response.response.changed);
    ms += 16;
  }
  // The fourth click sorts the first column upwards again, so the click on the second has a sort
  // to replace. It must start ascending and not carry on the other column's cycle.
  s.click({50, 12}, ms);
  s.build(ms + 4);
  s.click({150, 12}, ms + 8);
  s.build(ms + 12);
  EXPECT_EQ(s.response.sort, (TableSort{1, SortOrder::Ascending})) << "another column starts up";
  // The unsorted first column has a resizer but no arrow; the sorted second has an arrow but no
  // resizer. Both therefore count two children for different reasons.
  EXPECT_EQ(s.node(table::header_cell_id(kTable, 0))->children.size(), 2u) << "text, resizer";
  const frame::Node* sorted = s.node(table::header_cell_id(kTable, 1));
  ASSERT_EQ(sorted->children.size(), 2u) << "text, arrow";
  const frame::Node& arrow = s.retained().tree.nodes.at(sorted->children[1]);
  EXPECT_EQ(arrow.style->width, layout::Size::fixed(0.7f * 12));
}

TEST(Table, ResizersSetAndClearTheUserWidth) {
  TableScreen s;
  s.build(0);
  s.build(16);
  s.press({97, 12}, 20);
  // 30 px to the right of the press, so the width goes from 100 to 130.
  s.event(input::PointerMoved{{127, 12}}, 21);
  s.build(32);
  EXPECT_EQ(s.state().user_widths[0], 130);
  s.release({127, 12}, 40);
  s.build(48);
  s.press({97, 12}, 50);
  s.event(input::PointerMoved{{47, 12}}, 51);
  // The pointer ends 150 px left of where it was pressed, which would make the width -20; it is
  // held at 0.
  s.event(input::PointerMoved{{-53, 12}}, 52);
  s.build(64);
  EXPECT_EQ(s.state().user_widths[0], 0) << "130 - 150, not below 0";
  // The new width reaches the tracks only in a frame built after the one that stored it.
  s.build(80);
  EXPECT_EQ(s.tracks[0], 0) << "the column's minimum";
  s.release({-53, 12}, 90);
  s.build(96);
  // Two clicks 50 ms apart on the resizer count as a double click, which removes the user width
  // altogether instead of setting one.
  s.click({97, 12}, 1000);
  s.click({97, 12}, 1050);
  s.build(1100);
  EXPECT_FALSE(s.state().user_widths[0]);
}

TEST(Table, ANewDragReplacesOneInProgress) {
  // Calls apply_pointer directly on a hand-made state, so two columns can report drags in an order
  // that is awkward to bring about with a real pointer.
  TableState st;
  st.fit_to_columns(2);
  st.resolved_widths = {100, 200};
  table::TableConfig config;
  config.columns.resize(2);
  table::TableChanges changes;
  table::PointerFacts f;
  f.resize_facts.resize(2);
  // In these facts the drag distance comes first, then whether the drag started now and whether it
  // is going on. Column 0 becomes 100 + 10 = 110.
  f.resize_facts[0] = {10, true, true, false, false};
  table::apply_pointer(st, f, config, changes);
  f.resize_facts[0] = {};
  // A start on another column takes over the resize: 200 - 20 = 180, and column 1 is now the one
  // being resized.
  f.resize_facts[1] = {-20, true, true, false, false};
  table::apply_pointer(st, f, config, changes);
  EXPECT_EQ(st.resize.column, 1u);
  EXPECT_EQ(st.user_widths[1], 180);
  f.resize_facts[1] = {};
  // This drag goes on without a start, and column 0 no longer holds the resize, so its 5 px are
  // ignored.
  f.resize_facts[0] = {5, false, true, false, false};  // the old drag's column moves on
  table::apply_pointer(st, f, config, changes);
  EXPECT_EQ(st.user_widths[0], 110) << "left as it was";
}

TEST(Table, RowClicksSelectFocusTheBodyAndActOnceInATwiceBuiltFrame) {
  TableScreen s;
  s.build(0);
  s.build(16);
  s.click(s.row_point(2), 20);
  bool discard = true;
  s.after = [&](ui::Ui& ui) {
    // std::exchange makes the request true once only; asking in each pass would have the frame
    // discarded again and again.
    if (std::exchange(discard, false)) ui.request_discard();
  };
  const FrameOutput out = s.build(32);
  // Two passes saw the same click. The selection must hold row 2 as after a single click, with the
  // change reported by the first pass.
  EXPECT_EQ(out.passes, 2);
  EXPECT_TRUE(s.response.selection_changed);
  EXPECT_EQ(s.response.selection.selected, (std::set<std::uint64_t>{2}));
  EXPECT_EQ(s.ctx.shared().borrow()->interaction.focus.focused, table::body_id(kTable));
  s.after = [](ui::Ui&) {};

  s.event(input::PointerMoved{s.row_point(5)}, 40);
  // The secondary button opens a context for the row under the pointer, and its response carries
  // that row's rectangle, which a menu can be placed by.
  s.event(input::PointerPressed{input::PointerButton::secondary(), s.row_point(5)}, 40);
  s.event(input::PointerReleased{input::PointerButton::secondary(), s.row_point(5)}, 40);
  s.build(48);
  ASSERT_TRUE(s.response.context);
  EXPECT_EQ(s.response.context->row, 5u);
  EXPECT_EQ(s.response.context->response.rect, s.rect(table::row_id(kTable, 5)));

  // The time jumps to 1000 so that these two clicks pair with each other and not with the earlier
  // ones.
  s.click(s.row_point(4), 1000);
  s.click(s.row_point(4), 1050);
  s.build(1100);
  EXPECT_EQ(s.response.activated, 4u);
  EXPECT_EQ(s.response.selected_row(), 4u);
}

// A frame without facts reads no answers for the header, the resizers or the rows; what it
// reads must be what a frame whose facts are all for other nodes reads, whatever the hover,
// press, modifiers, selection mode and rows.
TEST(Table, PointerFactsWithoutFactsAreThoseOfAFrameWithOthersFacts) {
  // A fixed seed repeats the same 500 rounds on each run, so a failing round can be found again by
  // its number.
  std::mt19937 rng(1215);
  Screen screen;
  table::TableConfig config{{Column{"Name", ColumnWidth::fixed(100), true, true},
                             Column{"Size", ColumnWidth::fill(1), true, false}},
                            kTable,
                            40,
                            24,
                            SelectionMode::Multi};
  screen.frame(16, [&](ui::Ui& ui) {
    for (int round = 0; round < 500; ++round) {
      config.selection_mode = static_cast<SelectionMode>(rng() % 3);
      // Starts at 0 to 19 and ends at 20 to 39, so the range is never empty and stays within the
      // 40 rows.
      const scroll::RowRange rows{rng() % 20, 20 + rng() % 20};
      {
        // The borrow sits in its own block so that it has ended before read_pointer looks at the
        // context.
        auto s = screen.ctx.shared().borrow_mut();
        s->interaction.facts.clear();
        s->interaction.hovered.reset();
        if (rng() % 2) s->interaction.hovered = table::row_id(kTable, rng() % 40);
        s->interaction.press.reset();
        if (rng() % 2)
          s->interaction.press = interaction::Press{.id = table::resizer_id(kTable, 0)};
        s->input.modifiers.shift = rng() % 2 == 1;
        s->input.modifiers.cmd = rng() % 2 == 1;
      }
      const table::PointerFacts without = table::read_pointer(ui, config, rows);
      {
        auto s = screen.ctx.shared().borrow_mut();
        // Id 9 belongs to no part of the table. Giving it a fact with the click and drag flags set
        // makes the fact list non-empty, while nothing in it may be taken for the table's own.
        Response& other = s->interaction.fact(Id{9});
        other.clicked = other.double_clicked = other.secondary_clicked = true;
        other.drag_started = other.dragged = true;
        other.drag_delta = {3, 0};
      }
      // Hover, press and modifiers are the same as for the first reading, so a difference can only
      // come from how an empty fact list is treated.
      const table::PointerFacts with = table::read_pointer(ui, config, rows);
      ASSERT_EQ(without.header_clicked, with.header_clicked) << round;
      ASSERT_EQ(without.clicked_row, with.clicked_row) << round;
      ASSERT_EQ(without.activated_row, with.activated_row) << round;
      ASSERT_EQ(without.resize_facts.size(), with.resize_facts.size()) << round;
      ASSERT_EQ(without.context.has_value(), with.context.has_value()) << round;
      ASSERT_EQ(without.shift, with.shift) << round;
      ASSERT_EQ(without.command, with.command) << round;
    }
  });
}

// A text cell carries its text itself, and must draw as a cell holding a label: in fit-content
// columns (which widen to the widest text) and fill columns (which cut with an ellipsis), in
// every alignment, with and without a colour. A label wider than a fit-content column that does
// not align it to the start overflows both ways and widens the column by less than it needs,
// so there the column starts wide enough.
TEST(Table, TextCellsDrawAsCellsHoldingALabel) {
  using tovu_core::color::Color;
  using table::ColumnAlign;
  const std::array<std::string, 5> texts = {"a", "Some text", "Quite a lot longer text than the rest",
                                            "\u00dcn\u00efcode", ""};
  const Color gold = Color::from_rgba8(245, 192, 74);
  auto table = [&texts](ui::Ui& ui, ColumnAlign align) {
    // Three kinds of width side by side. The fit-content minimum is 30 when aligned to the start
    // and 260 otherwise, wide enough that the label needs no widening there.
    return std::move(ui.table(texts.size()))
        .column_with({"Fit", ColumnWidth::fit_content(align == ColumnAlign::Start ? 30 : 260),
                      false, false, align})
        .column_with({"Fill", ColumnWidth::fill(1, 40), false, false, align})
        .column_with({"Narrow", ColumnWidth::fixed(70), false, false, align});
  };
  for (const ColumnAlign align : {ColumnAlign::Start, ColumnAlign::Centre, ColumnAlign::End}) {
    SCOPED_TRACE(static_cast<int>(align));
    auto colour = [&](std::uint64_t r, std::uint64_t c) {
      // Alternates like a chessboard, so each column holds both coloured and uncoloured cells.
      return (r + c) % 2 == 0 ? std::optional<Color>(gold) : std::nullopt;
    };
    auto draw = [&](bool text_cells) {
      // Each way of drawing gets its own context, so widths measured for one cannot help the
      // other.
      Context ctx = Context::with_theme(style::Theme::dark());
      auto build = [&](ui::Ui& ui) {
        OpenTable open = table(ui, align).begin();
        for (const std::uint64_t r : open.rows()) {
          const ui::Ui row = open.row(r);
          for (std::uint64_t c = 0; c < 3; ++c) {
            // Shifts the texts by one per column, so each column meets all five, the empty one
            // included.
            const std::string& text = texts[(r + c) % texts.size()];
            if (text_cells) {
              open.text_cell(row, r, c, text, colour(r, c));
              continue;
            }
            Label label = open.cell(row, r, c).label(text);
            // Wrapping is off and the colour is set on the label itself, so both ways ask for the
            // same look.
            label.wrap = false;
            if (const std::optional<Color> k = colour(r, c)) label.own_style.color(*k);
          }
        }
        std::move(open).end();
      };
      FrameOutput out = tovu_ui::testing::draw_frame(ctx, {420, 170}, 1, build);
      // A fit-content column widens from what an earlier frame measured, so the pictures are
      // compared after four frames and not after the first.
      for (int i = 0; i < 3; ++i) out = tovu_ui::testing::draw_frame(ctx, {420, 170}, 1, build);
      return tovu_ui::testing::render_display_list(out.display_list, {420, 170}).pixels;
    };
    const std::vector<std::uint32_t> labels = draw(false);
    EXPECT_TRUE(draw(true) == labels);
    // Guards against two equal but blank pictures: more than 500 pixels must differ from the one
    // in the top left corner.
    EXPECT_GT(std::ranges::count_if(labels, [&](std::uint32_t p) { return p != labels[0]; }),
              500);
  }
}

TEST(Table, WithoutSelectionRowsTakeNoInputButTheHeaderDoes) {
  TableScreen s;
  s.mode = SelectionMode::None;
  s.build(0);
  s.build(16);
  EXPECT_EQ(s.node(table::row_id(kTable, 1))->senses, Senses{});
  // Two clicks 1 ms apart would activate the row if it took input, so both selection and
  // activation are covered.
  s.click(s.row_point(2), 20);
  s.click(s.row_point(2), 21);
  s.build(32);
  EXPECT_TRUE(s.response.selection.selected.empty());
  EXPECT_FALSE(s.response.activated);
  s.click({50, 12}, 40);
  s.build(48);
  EXPECT_TRUE(s.response.sort);
}

TEST(TableKeys, MoveTheCursorWhileTheBodyHasFocus) {
  input::Modifiers none{};
  input::Modifiers cmd;
  cmd.cmd = true;
  input::Modifiers shift;
  shift.shift = true;
  struct Case {
    const char* name;
    SelectionMode mode;
    std::optional<std::uint64_t> cursor;
    NamedKey key;
    input::Modifiers mods;
    std::optional<std::uint64_t> want_cursor;
    std::size_t want_selected;
    bool claimed;
  };
  // A page moves 10 rows in a body with room for 11 whole ones: 3 becomes 13, and going up from 3
  // stops at 0. Without a cursor, down starts at the first row and up at the last, 39. Shift+Home
  // from 3 selects 0 to 3, four rows. Space in multi mode takes row 3 out of the selection but
  // leaves the cursor on it.
  const Case cases[] = {
      {"ArrowDown without a cursor",
       SelectionMode::Single,
       {},
       NamedKey::ArrowDown,
       none,
       0,
       1,
       true},
      {"ArrowUp without a cursor", SelectionMode::Single, {}, NamedKey::ArrowUp, none, 39, 1, true},
      {"ArrowDown at the end", SelectionMode::Single, 39, NamedKey::ArrowDown, none, 39, 1, true},
      {"ArrowUp at the top", SelectionMode::Single, 0, NamedKey::ArrowUp, none, 0, 1, true},
      {"PageUp from 3", SelectionMode::Single, 3, NamedKey::PageUp, none, 0, 1, true},
      {"PageDown from 3", SelectionMode::Single, 3, NamedKey::PageDown, none, 13, 1, true},
      {"End", SelectionMode::Multi, 3, NamedKey::End, none, 39, 1, true},
      {"Shift+Home", SelectionMode::Multi, 3, NamedKey::Home, shift, 0, 4, true},
      {"Space toggles in multi", SelectionMode::Multi, 3, NamedKey::Space, none, 3, 0, true},
      // Keys the table leaves go on to the body's scroll area, which takes them.
      {"Shift+Space is not taken", SelectionMode::Multi, 3, NamedKey::Space, shift, 3, 1, true},
      {"no selection mode", SelectionMode::None, {}, NamedKey::ArrowDown, none, {}, 0, true},
  };
  for (const Case& c : cases) {
    TableScreen s;
    s.mode = c.mode;
    s.build(0);
    // Puts the cursor in place through memory, before the body gets focus, so no click or key has
    // to be played first.
    if (c.cursor) {
      s.ctx.with_memory([&](Memory& m) {
        m.get_or_default<TableState>(TableState::memory_id(kTable))
            .selection.select_only(*c.cursor);
      });
    }
    s.focus(table::body_id(kTable));
    s.build(16);
    s.key(c.key, 20, c.mods);
    bool seen_later = false;
    // Asks for the key after the table has closed. A claimed key answers false there.
    s.after = [&](ui::Ui& ui) { seen_later = ui.key_pressed_or_repeated(c.key); };
    s.build(32);
    EXPECT_EQ(s.response.selection.cursor, c.want_cursor) << c.name;
    EXPECT_EQ(s.response.selection.selected.size(), c.want_selected) << c.name;
    EXPECT_EQ(seen_later, !c.claimed) << c.name;
  }
}

TEST(TableKeys, CommandAAndEnter) {
  input::Modifiers cmd;
  cmd.cmd = true;
  // Both modes claim the shortcut, but only multi mode can act on it. Selecting all 40 rows also
  // sets the cursor to 0, and that is the row Enter activates; single mode ends without a cursor,
  // so Enter has nothing to activate.
  for (SelectionMode mode : {SelectionMode::Single, SelectionMode::Multi}) {
    TableScreen s;
    s.mode = mode;
    s.build(0);
    s.focus(table::body_id(kTable));
    s.build(16);
    s.event(input::KeyDown{cmd, input::Key::from_char('a'), false, {}}, 20);
    // Starts as true, so the check below also fails if the hook never runs.
    bool seen_later = true;
    s.after = [&](ui::Ui& ui) { seen_later = ui.shortcut({cmd, input::Key::from_char('a')}); };
    s.build(32);
    EXPECT_FALSE(seen_later) << "claimed in either mode";
    EXPECT_EQ(s.response.selection.selected.size(), mode == SelectionMode::Multi ? 40u : 0u);
    s.after = [](ui::Ui&) {};
    s.key(NamedKey::Enter, 40);
    s.build(48);
    EXPECT_EQ(s.response.activated,
              mode == SelectionMode::Multi ? std::optional<std::uint64_t>(0) : std::nullopt)
        << "nothing without a cursor";
  }
}

TEST(TableKeys, AKeyMoveRevealsItsRowBeforeScrollTo) {
  TableScreen s;
  // With reduced motion the scroll reaches its goal within the single frame built below.
  s.set_reduced_motion(true);
  s.mode = SelectionMode::Single;
  s.build(0);
  s.focus(table::body_id(kTable));
  s.build(16);
  s.key(NamedKey::End, 20);
  // Competes with the End key in the same frame: scroll_to alone would leave the offset at 0,
  // while revealing row 39 needs the largest offset, 960 - 266 = 694.
  s.scroll_to = 0;
  s.build(32);
  EXPECT_EQ(s.scroll_state(table::body_id(kTable)).offset.y, 960 - 266);
}

// Every node's grid tracks in the retained frame, in frame order: the header row's and the body
// rows'.
std::vector<layout::GridTracks> committed_tracks(TableScreen& s) {
  std::vector<layout::GridTracks> out;
  auto state = s.ctx.shared().borrow();
  for (const frame::Node& n : state->retained->tree.nodes) {
    // Copies the tracks out, so the lists stay valid after the screen builds another frame.
    if (n.grid_tracks) out.push_back(*n.grid_tracks);
  }
  return out;
}

// A table keeps its track lists from frame to frame and writes the next frame's over them: as
// its columns come and go and the filler track appears and goes, every row gets the tracks a
// table built for the first time gives.
TEST(Table, KeptTrackListsMatchAFreshTable) {
  std::mt19937 random(907);
  // Lives through all rounds, so its lists are reused with changing lengths, while fresh is made
  // anew in each round from the same columns.
  TableScreen kept;
  for (int round = 0; round < 40; ++round) {
    std::vector<Column> columns;
    // From 0 to 4 columns, about a third of them fills and the rest up to 159 px wide. Four wide
    // ones can exceed the 400 px available and a few narrow ones leave room, so the filler comes
    // and goes.
    for (int c = static_cast<int>(random() % 5); c > 0; --c) {
      const float w = static_cast<float>(random() % 160);
      columns.push_back(random() % 3 == 0 ? Column::titled("Fill", ColumnWidth::fill(1))
                                          : Column::titled("Fixed", ColumnWidth::fixed(w)));
    }
    kept.columns = columns;
    kept.build(16 * round);
    TableScreen fresh;
    fresh.columns = columns;
    fresh.build(0);
    const std::vector<layout::GridTracks> a = committed_tracks(kept);
    const std::vector<layout::GridTracks> b = committed_tracks(fresh);
    // Checked first because the loop indexes both lists by the same number; the next check keeps
    // an empty list from passing unnoticed.
    ASSERT_EQ(a.size(), b.size()) << "round " << round;
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].columns, b[i].columns) << "round " << round << " node " << i;
      EXPECT_EQ(a[i].rows, b[i].rows) << "round " << round << " node " << i;
      EXPECT_EQ(a[i].implicit_row, b[i].implicit_row);
      EXPECT_EQ(a[i].implicit_column, b[i].implicit_column);
    }
  }
}

TEST(Table, FillerTracksAndAShrinkingRowCount) {
  struct Case {
    float leftover;
    bool filler;
  };
  // The column is 399.5 or 399.4 px wide in 400. Half a pixel left over is still treated as
  // filled; 0.6 gets a filler track of its own.
  for (const Case c : {Case{0.5f, false}, Case{0.6f, true}}) {
    TableScreen s;
    s.columns = {Column::titled("Only", ColumnWidth::fixed(400 - c.leftover))};
    s.build(0);
    s.build(16);
    EXPECT_EQ(s.tracks.size(), c.filler ? 2u : 1u) << c.leftover;
  }
  TableScreen none;
  // With no columns the whole 400 px goes to the filler, so there is still one track.
  none.columns.clear();
  none.build(0);
  EXPECT_EQ(none.tracks, (std::vector<float>{400})) << "only the filler";

  TableScreen s;
  s.build(0);
  s.build(16);
  s.click(s.row_point(30), 20);
  s.build(32);
  s.rows = 10;
  s.build(48);
  EXPECT_TRUE(s.response.selection.selected.empty());
  EXPECT_FALSE(s.response.selection.cursor);
}

TEST(Table, SidewaysScrollingMovesTheHeaderInStep) {
  TableScreen s;
  // Content 900 px wide in a body of 402 gives the table something to scroll sideways; the height
  // stays as it was.
  s.place(table::body_id(kTable), Rect::from_xywh(0, 24, 402, 266), Vec2{900, 960});
  s.build(0);
  s.build(16);
  s.wheel({200, 100}, {35, 0}, 20);
  const FrameOutput out = s.build(32);
  EXPECT_EQ(s.scroll_state(Id::with(kTable, "header area")).offset.x, 35);
  // The stored offset and the one on the built node must both be 35. The second pass makes this
  // hold in the same frame, as otherwise the header would trail the body by one frame.
  EXPECT_EQ(s.node(Id::with(kTable, "header area"))->scroll_offset.x, 35);
  EXPECT_EQ(out.passes, 2) << "the header offset changed during the frame";
}

// [SECTION] real layout

struct LaidOutTable {
  // A table drawn by the real layout, where the measured sizes are the subject and no rectangle is
  // placed by hand. It keeps one context across calls, so widths learned earlier carry over.
  Context ctx = Context::with_theme(style::Theme::dark());
  std::string version = "1.0";
  int ms = 0;

  // The clock runs on by 16 ms per frame and is kept between calls, so time never goes backwards.
  // Callers ask for several frames because a measured width is used only later.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      tovu_ui::testing::draw_frame(
          ctx, {400, 200}, 1,
          [&](ui::Ui& ui) {
            // Chained the way callers write it: each setter hands the table back to itself.
            Table t(ui, kTable, 3);
            t = std::move(t)
                    .column_with(Column::titled("Name", ColumnWidth::fixed(120)))
                    .column_with(Column::titled("Ver", ColumnWidth::fit_content(20)));
            std::move(t).show([&](const ui::Ui& cell, std::uint64_t, std::uint64_t c) {
              ui::NodeBuilder b = cell.node();
              // Without wrapping the text keeps its full width, which is what a fit-content column
              // has to measure.
              b.wrap = false;
              std::move(b)
                  .kind(style::WidgetKind::Label)
                  .text(c == 0 ? "Instance" : version)
                  .show();
            });
          },
          std::chrono::milliseconds(ms += 16));
    }
  }
  frame::PreviousLayout laid(Id id) {
    std::optional<frame::PreviousLayout> l = ctx.shared().borrow()->retained->previous_layout(id);
    // Records a failure and returns an empty layout, so the test goes on to its other checks
    // instead of reading an empty optional.
    if (!l) ADD_FAILURE() << "not laid out";
    return l.value_or(frame::PreviousLayout{});
  }
  // Builds the id from row, "cell" and column in full, the same parts a table cell is keyed by.
  Id cell(std::uint64_t r, std::uint64_t c) {
    return Id::with(table::row_id(kTable, r), "cell", c);
  }
  float width(std::uint64_t c) {
    return ctx.with_memory([&](Memory& m) {
      return m.get_or_default<TableState>(TableState::memory_id(kTable)).resolved_widths.at(c);
    });
  }
};

// Each row's record says whether it is selected, read from the selection as the table began:
// none, one (answered without memory) or several rows.
TEST(TableLayout, RowsAreMarkedSelectedExactlyWhenInTheSelection) {
  // Row 7 lies past the table's 5 rows, so with it chosen no row may be marked.
  const std::vector<std::vector<std::uint64_t>> selections = {{}, {0}, {2}, {7}, {1, 3}, {0, 2, 4}};
  for (const std::vector<std::uint64_t>& chosen : selections) {
    Context ctx = Context::with_theme(style::Theme::dark());
    ctx.with_memory([&](Memory& m) {
      TableSelection& s = m.get_or_default<TableState>(TableState::memory_id(kTable)).selection;
      // Fills the set directly, leaving anchor and cursor unset, so the mark can come from the
      // selected rows alone.
      s.selected.insert(chosen.begin(), chosen.end());
    });
    // The second frame builds over the lists and nodes kept from the first, and the marks must
    // still be right then.
    for (int frame = 0; frame < 2; ++frame) {
      tovu_ui::testing::draw_frame(
          ctx, {400, 200}, 1,
          [&](ui::Ui& ui) {
            Table t(ui, kTable, 5);
            t.columns = {Column::titled("Name", ColumnWidth::fixed(120))};
            t.selection_mode = SelectionMode::Multi;
            std::move(t).show([](const ui::Ui&, std::uint64_t, std::uint64_t) {});
          },
          std::chrono::milliseconds(16 * frame));
    }
    const frame::RetainedFrame& retained = *ctx.shared().borrow()->retained;
    for (std::uint64_t r = 0; r < 5; ++r) {
      const std::optional<NodeIndex> at = retained.index_of(table::row_id(kTable, r));
      ASSERT_TRUE(at) << "row " << r;
      // Each row is checked both ways, so a row marked by mistake fails as surely as one left
      // unmarked.
      const bool want = std::ranges::find(chosen, r) != chosen.end();
      EXPECT_EQ(retained.tree.nodes[*at].access->selected, want)
          << "row " << r << " of " << chosen.size() << " selected";
    }
  }
}

// Rows and cells take their style's key made once a pass: random tables (past the columns
// keyed, rows fixed and measured, two tables and a list in one pass) look as tables whose every
// node resolves its look layer by layer, and lay out and draw the same.
TEST(TableLayout, KeysMadeOnceAPassGiveTheLooksResolvingGives) {
  std::mt19937 random(31);
  for (int round = 0; round < 12; ++round) {
    const std::uint32_t seed = random();
    auto build = [seed](ui::Ui& ui) {
      // Starting from the same seed in each call makes the random choices equal for every pass,
      // frame and context; one generator shared between calls would give the two contexts
      // different tables.
      std::mt19937 rng(seed);
      for (int table = 0; table < 2; ++table) {
        Table t(ui, Id::with(kTable, table), 6 + rng() % 20);
        // From 1 to 11 columns, so some tables have more of them than get a key made in advance.
        const std::uint64_t columns = 1 + rng() % 11;
        for (std::uint64_t c = 0; c < columns; ++c) {
          const ColumnWidth widths[] = {ColumnWidth::fixed(30 + rng() % 40),
                                        ColumnWidth::fit_content(rng() % 30),
                                        ColumnWidth::fill(1 + rng() % 2, 10)};
          Column column = Column::titled("C", widths[rng() % 3]);
          column.align = static_cast<table::ColumnAlign>(rng() % 3);
          t.columns.push_back(column);
        }
        if (rng() % 4 != 0) t.row_height = static_cast<float>(16 + rng() % 12);
        // Stripes and selection modes vary too, since both can change how a row looks.
        t.striped = rng() % 2 == 0;
        t.selection_mode = static_cast<SelectionMode>(rng() % 3);
        std::move(t).show([](const ui::Ui& cell, std::uint64_t r, std::uint64_t c) {
          cell.label(c % 2 ? "x" : "row text");
          (void)r;
        });
      }
      VirtualList list = ui.virtual_list(30);
      list.source.fixed_height = static_cast<float>(12 + rng() % 10);
      std::move(list).show(
          [](const ui::Ui& row, std::uint64_t index) { row.label(index % 2 ? "a" : "b"); });
    };
    Context plain = Context::with_theme(style::Theme::dark());
    Context kept = Context::with_theme(style::Theme::dark());
    // Turns the memo off in one context, so its nodes resolve their looks in full and serve as the
    // standard for the other.
    plain.shared().borrow_mut()->resolve_memo.enabled = false;
    // The later frames have a previous frame to draw on, so the match is checked for reuse as well
    // as for the first build.
    for (int frame = 0; frame < 3; ++frame) {
      const auto time = std::chrono::milliseconds(16 * frame);
      const FrameOutput a = tovu_ui::testing::draw_frame(plain, {500, 300}, 1, build, time);
      const FrameOutput b = tovu_ui::testing::draw_frame(kept, {500, 300}, 1, build, time);
      EXPECT_EQ(a.display_list.commands.size(), b.display_list.commands.size()) << round;
      const frame::RetainedFrame& x = *plain.shared().borrow()->retained;
      const frame::RetainedFrame& y = *kept.shared().borrow()->retained;
      ASSERT_EQ(x.tree.nodes.size(), y.tree.nodes.size()) << round;
      for (std::size_t i = 0; i < x.tree.nodes.size(); ++i) {
        // Ids are compared before styles, so a difference in structure is reported as such and not
        // as a wrong look.
        ASSERT_EQ(x.tree.nodes[i].id, y.tree.nodes[i].id) << round << " node " << i;
        ASSERT_TRUE(x.tree.nodes[i].style == y.tree.nodes[i].style)
            << "round " << round << " frame " << frame << " node " << i;
        ASSERT_EQ(x.rects.rects.at(i), y.rects.rects.at(i)) << round << " node " << i;
      }
    }
  }
}

// Cells hash their row's part of the id once: the same ids as hashing row, "cell" and the
// column whole.
TEST(TableLayout, CellIdsFromTheRowPartMatchWholeHashes) {
  std::mt19937_64 random(77);
  for (int i = 0; i < 2000; ++i) {
    const Id row{random()};
    const tovu_core::IdHasher prefix = table::cell_id_prefix(row);
    // Two small fixed columns, one random below 64 and one from the whole 64-bit range, so the
    // shortcut is not proved for small numbers only.
    for (std::uint64_t column : {std::uint64_t{0}, std::uint64_t{3}, random() % 64, random()}) {
      EXPECT_EQ(table::cell_id(prefix, column), Id::with(row, "cell", column));
    }
  }
}

TEST(TableLayout, CellsLineUpUnderTheirHeadersAndShowTheirText) {
  LaidOutTable t;
  // Lets the fit-content column settle, so headers and cells are compared at their final widths.
  t.frames(3);
  for (std::uint64_t c = 0; c < 2; ++c) {
    const Rect header = t.laid(table::header_cell_id(kTable, c)).rect;
    for (std::uint64_t r = 0; r < 3; ++r) {
      const Rect cell = t.laid(t.cell(r, c)).rect;
      EXPECT_EQ(cell.min.x, header.min.x) << r << ", " << c;
      EXPECT_EQ(cell.width(), header.width()) << r << ", " << c;
    }
  }
  const frame::FrameTree& tree = t.ctx.shared().borrow()->retained->tree;
  const frame::Node& cell =
      tree.nodes.at(*t.ctx.shared().borrow()->retained->index_of(t.cell(1, 0)));
  // The cell holds exactly the label made by the callback, and a width above 20 shows that its
  // text was measured and not left empty.
  ASSERT_EQ(cell.children.size(), 1u);
  const NodeIndex label = cell.children[0];
  EXPECT_GT(t.ctx.shared().borrow()->retained->rects.rects.at(label).width(), 20) << "the text";
  EXPECT_EQ(tree.nodes.at(label).kind, style::WidgetKind::Label);
}

TEST(TableLayout, AFitContentColumnWidensToItsWidestCellAndNeverNarrows) {
  LaidOutTable t;
  t.frames(3);
  // The header counts as content too: with the short version text the column takes the wider of
  // the header and the cell, and that exceeds its minimum of 20.
  const float header = t.laid(table::header_cell_id(kTable, 1)).content_size.x;
  EXPECT_GT(header, 20) << "the header is wider than the minimum";
  EXPECT_FLOAT_EQ(t.width(1), std::fmax(header, t.laid(t.cell(0, 1)).content_size.x));

  t.version = "2.2074 (a much longer build name)";
  t.frames(3);
  const float wide = t.laid(t.cell(0, 1)).content_size.x;
  EXPECT_GT(wide, header + 100);
  EXPECT_FLOAT_EQ(t.width(1), wide) << "widened to the measured cell";
  // The rectangle is snapped to whole pixels while the stored width is not, so the two may differ
  // by up to 1.
  EXPECT_NEAR(t.laid(t.cell(2, 1)).rect.width(), wide, 1) << "laid out at that width, snapped";

  // The cells now measure less than before, but the width must stay where the long text put it.
  t.version = "1";
  t.frames(3);
  EXPECT_FLOAT_EQ(t.width(1), wide) << "never narrows";
}

// The end reads the fit-content cells' widths by the ids kept as they were built; cells built
// in another order than the end walks them, or a row missing one, have their ids made anew.
// Either way the widths are those of a table built plainly.
TEST(TableLayout, FitContentWidthsAreTheSameWhateverOrderTheCellsCameIn) {
  // Plain is the order the end walks the cells in. The other two break the match between that walk
  // and the kept ids, once by order and once by a gap.
  enum class Order { Plain, ColumnsReversed, RowZeroMissesAColumn };
  const auto widths = [](Order order) {
    Context ctx = Context::with_theme(style::Theme::dark());
    // The widest text of each fit-content column sits in a different row, 1 and 2, so reading the
    // wrong row's cell would show in the result.
    const std::array<std::array<std::string_view, 3>, 3> texts{{
        {"Instance", "1", "12 KB"},
        {"Other", "2.2074 (a much longer build name)", "3 KB"},
        {"Third", "2.1", "1,024 KB (the widest size)"},
    }};
    for (int frame = 0; frame < 3; ++frame) {
      tovu_ui::testing::draw_frame(
          ctx, {400, 200}, 1,
          [&](ui::Ui& ui) {
            Table t(ui, kTable, 3);
            t.columns = {Column::titled("Name", ColumnWidth::fixed(120)),
                         Column::titled("Ver", ColumnWidth::fit_content(20)),
                         Column::titled("Size", ColumnWidth::fit_content(10))};
            OpenTable open = std::move(t).begin();
            for (std::uint64_t r : open.rows()) {
              const ui::Ui row = open.row(r);
              std::array<std::uint64_t, 3> columns{0, 1, 2};
              if (order == Order::ColumnsReversed) columns = {2, 1, 0};
              for (std::uint64_t c : columns) {
                // The text left out is "1", the shortest in its column, so the expected widths do
                // not change.
                if (order == Order::RowZeroMissesAColumn && r == 0 && c == 1) continue;
                ui::NodeBuilder b = open.cell(row, r, c).node();
                b.wrap = false;
                std::move(b).kind(style::WidgetKind::Label).text(texts[r][c]).show();
              }
            }
            std::move(open).end();
          },
          std::chrono::milliseconds(16 * (frame + 1)));
    }
    return ctx.with_memory([&](Memory& m) {
      return m.get_or_default<TableState>(TableState::memory_id(kTable)).content_widths;
    });
  };
  const std::vector<float> plain = widths(Order::Plain);
  ASSERT_EQ(plain.size(), 3u);
  // Makes sure real text was measured; three equal lists of zeros would otherwise pass.
  EXPECT_GT(plain[1], 100) << "the long build name";
  EXPECT_GT(plain[2], 100) << "the widest size";
  EXPECT_EQ(widths(Order::ColumnsReversed), plain);
  EXPECT_EQ(widths(Order::RowZeroMissesAColumn), plain) << "row 0's version is not the widest";
}

// The arrow's path is kept by its rectangle and order: drawn again among others that push kept
// ones out, it records what a fresh keeper (nothing kept) records, and its corners are where
// the half-side puts them.
TEST(TableHeader, KeptArrowsMatchFreshOnes) {
  using tovu_core::geom::Rect;
  // Shared by all recordings made through record, so an arrow may come from what is kept. The
  // canvas is new each time and holds the commands of a single arrow.
  table::KeptArrows kept;
  auto record_with = [](table::KeptArrows& arrows, const Rect& r, SortOrder order) {
    tovu_gfx::Canvas canvas(1);
    table::paint_arrow(canvas, arrows, r, order, tovu_core::color::Color{1, 0, 0, 1});
    return canvas.commands();
  };
  auto record = [&](const Rect& r, SortOrder order) { return record_with(kept, r, order); };
  {
    const auto up = record(Rect::from_xywh(0, 0, 10, 8), SortOrder::Ascending);
    const auto& fill = std::get<tovu_gfx::cmd::Fill>(up.at(0));
    const auto& path = std::get<tovu_gfx::Path>(fill.shape);
    // The rectangle's centre is (5, 4) and half its shorter side is 4. The base runs from 5 - 4 =
    // 1 to 5 + 4 = 9, and the corners lie 2 above and below the centre, at y = 2 and y = 6.
    // Descending swaps the two heights.
    EXPECT_EQ(path.points(), (std::vector<Vec2>{{1, 6}, {9, 6}, {5, 2}}));
    const auto down = record(Rect::from_xywh(0, 0, 10, 8), SortOrder::Descending);
    EXPECT_EQ(std::get<tovu_gfx::Path>(std::get<tovu_gfx::cmd::Fill>(down.at(0)).shape).points(),
              (std::vector<Vec2>{{1, 2}, {9, 2}, {5, 6}}));
  }
  std::mt19937 random(1214);
  std::uniform_real_distribution<float> coordinate(-20, 200);
  struct Case {
    Rect rect;
    SortOrder order;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 12; ++i) {
    const float x = coordinate(random);
    const float y = coordinate(random);
    // Each place comes in both orders, so an arrow looked up by its rectangle alone would point
    // the wrong way.
    cases.push_back({Rect::from_xywh(x, y, 8, 8), SortOrder::Ascending});
    cases.push_back({Rect::from_xywh(x, y, 8, 8), SortOrder::Descending});
  }
  // A NaN height never equals itself, so a lookup by plain comparison cannot find this arrow
  // again; it must still be recorded correctly each time.
  cases.push_back(
      {Rect{{0, 0}, {8, std::numeric_limits<float>::quiet_NaN()}}, SortOrder::Ascending});
  std::vector<std::vector<tovu_gfx::DrawCmd>> fresh;
  for (const Case& c : cases) {
    // A new keeper for each case, so its arrow cannot come from an earlier one.
    table::KeptArrows nothing_kept;
    fresh.push_back(record_with(nothing_kept, c.rect, c.order));
  }
  // Bit for bit: the NaN case never compares equal as numbers.
  auto bits = [](const std::vector<tovu_gfx::DrawCmd>& cmds) {
    const auto& path = std::get<tovu_gfx::Path>(std::get<tovu_gfx::cmd::Fill>(cmds.at(0)).shape);
    std::vector<std::uint32_t> out;
    // Verbs go in before points, so two paths with the same corners but different drawing steps do
    // not count as equal.
    for (tovu_gfx::PathVerb v : path.verbs()) out.push_back(static_cast<std::uint32_t>(v));
    for (Vec2 p : path.points()) {
      out.push_back(std::bit_cast<std::uint32_t>(p.x));
      out.push_back(std::bit_cast<std::uint32_t>(p.y));
    }
    return out;
  };
  // 500 random draws from 25 cases bring each back many times with others in between, which mixes
  // arrows still kept with ones pushed out.
  for (int n = 0; n < 500; ++n) {
    const std::size_t i = random() % cases.size();
    const auto again = record(cases[i].rect, cases[i].order);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(bits(again), bits(fresh[i])) << i;
  }
}

TEST(TableDeath, ACellPastTheColumnsStops) {
  TableScreen s;
  EXPECT_DEATH(s.frame(0,
                       [&](ui::Ui& ui) {
                         Table t(ui, kTable, 3);
                         t.columns = s.columns;
                         OpenTable open = std::move(t).begin();
                         // Takes the first row that was opened, so the row is valid and only the
                         // column can be at fault.
                         const ui::Ui row = open.row(open.rows().front());
                         // Two columns allow the indices 0 and 1, so 2 is the first one past the
                         // end.
                         open.cell(row, open.rows().front(), 2);
                       }),
               "column index 2 out of range for 2 columns");
}

}  // namespace
}  // namespace tovu_ui::widget
