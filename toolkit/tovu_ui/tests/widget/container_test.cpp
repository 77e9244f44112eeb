/*
 * Builds rows, columns and grids through their chained settings and reads the outcome from the
 * retained nodes. The first test checks that settings, ids and callback results arrive where they
 * should; the second lets layout settle and compares the places of grid cells. Ids are gathered
 * inside the build callback and looked up after the frame.
 */
#include "tovu_ui/widget/container.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/grid.h"
#include "tovu_ui/widget/label.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

TEST(Container, RowsColumnsAndGridsCarryTheirSettingsOntoTheNode) {
  WidgetScreen s;
  Response row, column, grid;
  Id site{};
  std::vector<Id> repeats;
  s.frame(0, [&](Ui& ui) {
    Senses click;
    click.click = true;
    row = ui.row().name("Toolbar").senses(click).variant("card").layer(3).show(
        [](Ui& r) { r.label("inside"); });
    // show() hands back the callback's value together with the column's response.
    auto shown = ui.column().show([](Ui&) { return 7; });
    column = shown.response;
    EXPECT_EQ(shown.value, 7);
    grid = ui.grid()
               .columns({layout::Size::fixed(40), layout::Size::fraction(1)})
               .column_gap(6)
               .row_gap(2)
               .show([](Ui&) {});
    // Both rows of the loop share this one source location, so they would get the same id if
    // repeats were not counted.
    const auto here = std::source_location::current();
    site = ui.scope_child_id(here);
    for (int i = 0; i < 2; ++i) repeats.push_back(ui.row(here).begin().response.id);
  });
  const frame::Node& r = s.node(row.id.value);
  EXPECT_EQ(r.kind.builtin(), style::WidgetKind::Row);
  EXPECT_EQ(r.access->name, "Toolbar");
  EXPECT_EQ(r.access->role, access::AccessRole::Button) << "a named click target";
  EXPECT_EQ(r.variant, style::Variant("card"));
  EXPECT_EQ(r.layer, 3);
  EXPECT_EQ(s.children(row.id).size(), 1u);
  EXPECT_EQ(s.node(column.id.value).kind.builtin(), style::WidgetKind::Column);
  EXPECT_EQ(s.node(column.id.value).layer, frame::Node::kContentLayer) << "the parent's layer";

  const frame::Node& g = s.node(grid.id.value);
  EXPECT_EQ(g.kind.builtin(), style::WidgetKind::Grid);
  ASSERT_TRUE(g.grid_tracks);
  EXPECT_EQ(g.grid_tracks->columns,
            (std::vector<layout::Size>{layout::Size::fixed(40), layout::Size::fraction(1)}));
  // The column gap is stored as the gap and the row gap as the cross gap; swapping them would
  // exchange 6 and 2.
  EXPECT_EQ(g.style->gap, 6);
  EXPECT_EQ(g.style->cross_gap, 2);

  // The first use of a call site takes its plain id, the next one the id derived with count 1.
  EXPECT_EQ(repeats[0], site);
  EXPECT_EQ(repeats[1], repeated_id(site, 1));
}

TEST(Container, AGridPlacesItsChildrenOnItsTracks) {
  WidgetScreen s;
  std::vector<Id> cells;
  s.settle(0, [&](Ui& ui) {
    // The build can run several times while settling, so the ids of earlier runs are dropped and
    // the indexes below stay right.
    cells.clear();
    ui.grid()
        .columns({layout::Size::fixed(40), layout::Size::fixed(60)})
        .column_gap(10)
        .show([&](Ui& g) {
          for (const char* t : {"a", "b", "c"}) cells.push_back(g.label(t).commit(g).id);
        });
  });
  EXPECT_EQ(s.rect(cells[1])->min.x - s.rect(cells[0])->min.x, 50) << "40 and the gap";
  // With two columns the third label wraps to the first column.
  EXPECT_EQ(s.rect(cells[2])->min.x, s.rect(cells[0])->min.x) << "the next row";
  EXPECT_GT(s.rect(cells[2])->min.y, s.rect(cells[0])->min.y);
}

}  // namespace
}  // namespace tovu_ui::widget
