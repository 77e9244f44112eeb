/*
 * Checks a list that builds only the rows near its view, from the bare planning up to drawn
 * pixels. The planning tests turn an offset and a viewport into runs of rows, spacers and an
 * anchor row; the measuring tests check how row heights are stored and summed. The frame tests use
 * ListScreen, which sets the rectangles a layout reports and records the rows built. A height
 * placed before one frame is laid out in that frame and read in the next, so tests of measured
 * rows build twice after a change.
 */
#include "tovu_ui/widget/virtual_list.h"

#include <gtest/gtest.h>

#include <random>

#include "../golden_frame.h"
#include "scroll_fixture.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/virtual_list/measuring.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT
using scroll::RowRange;
using virtual_list::Anchor;

constexpr Id kList{300};

// Keeps only the row ranges, which are half open: {48, 58} builds rows 48 to 57.
std::vector<RowRange> runs_of(const scroll::RowPlan& plan) {
  std::vector<RowRange> out;
  for (const auto& run : plan.runs) out.push_back(run.rows);
  return out;
}

// [SECTION] planning

TEST(VirtualListPlan, BuildsTheViewAndTwoRowsEitherSide) {
  struct Case {
    const char* name;
    std::uint64_t n;
    float height;
    float gap;
    float offset;
    float viewport;
    // A row to build even outside the view; when far away it gets a run of its own.
    std::optional<std::uint64_t> pinned;
    std::vector<RowRange> runs;
    // Empty when the first run starts at row 0 and needs no spacer.
    std::optional<float> first_spacer;
    std::optional<Anchor> anchor;
  };
  // Rows run from two before the first in view to two after the last. Offset 1000 at pitch 20
  // starts at row 50, and the view's end at 1100 touches row 55, which gives {48, 58}. With a gap
  // of 4 the pitch is 24: 1200 / 24 = 50 and 1300 / 24 falls in row 54, which gives {48, 57}. The
  // spacer there is 48 * 24 - 4, because the column adds one gap after it. A pitch of zero or less
  // falls back to the first rows, cut to the count.
  const Case cases[] = {
      {"no rows", 0, 20, 0, 0, 100, {}, {}, {}, {}},
      {"no pitch", 50, 0, 0, 300, 100, {}, {{0, 3}}, {}, Anchor{0, 0}},
      {"negative pitch", 2, -5, 1, 0, 100, {}, {{0, 2}}, {}, Anchor{0, 0}},
      {"scrolled to 1000", 1000, 20, 0, 1000, 100, {}, {{48, 58}}, 960, Anchor{50, 1000}},
      {"gap 4", 1000, 20, 4, 1200, 100, {}, {{48, 57}}, 48 * 24 - 4, Anchor{50, 1200}},
      {"the focused row far above",
       1000,
       20,
       0,
       4000,
       400,
       3,
       {{3, 4}, {198, 223}},
       60,
       Anchor{200, 4000}},
      {"a NaN offset counts as 0", 100, 20, 0, NAN, 100, {}, {{0, 3}}, {}, Anchor{0, 0}},
  };
  for (const Case& c : cases) {
    const scroll::FixedRows rows(c.n, c.height, c.gap);
    const virtual_list::ListPlan p =
        virtual_list::plan_list(rows, false, c.offset, c.viewport, c.pinned);
    EXPECT_EQ(runs_of(p.plan), c.runs) << c.name;
    // An empty list has no runs, so runs[0] may be read only here.
    if (!p.plan.runs.empty()) {
      EXPECT_EQ(p.plan.runs[0].spacer_before, c.first_spacer) << c.name;
    }
    EXPECT_EQ(p.anchor, c.anchor) << c.name;
    EXPECT_FALSE(p.unmeasured_above) << c.name;
  }
}

TEST(VirtualListPlan, MeasuredRowsAboveTheAnchorWithoutAHeightAskForAnotherPass) {
  scroll::RowHeights h;
  h.set_count(100);
  // No row has a height yet, so the rows to be built above the anchor are only estimated.
  EXPECT_TRUE(virtual_list::plan_list(h, true, 72, 100, {}).unmeasured_above);
  for (std::uint64_t i = 0; i < 10; ++i) h.set_height(i, 24);
  const virtual_list::ListPlan p = virtual_list::plan_list(h, true, 72, 100, {});
  EXPECT_FALSE(p.unmeasured_above);
  // 72 / 24 = 3 is the anchor row. The view ends at 172, inside row 7, so two rows either side
  // give {1, 10}.
  EXPECT_EQ(p.anchor, (Anchor{3, 72}));
  EXPECT_EQ(runs_of(p.plan), (std::vector<RowRange>{{1, 10}}));
}

// [SECTION] measuring

TEST(RowMeasuring, AHeightChangesOnlyBeyondADevicePixel) {
  struct Case {
    const char* name;
    float scale;
    std::optional<float> known;
    float measured;
    float want;
  };
  const Case cases[] = {
      {"scale 2 keeps 30 for 30.4", 2, 30, 30.4f, 30},
      {"scale 2 takes 30.6", 2, 30, 30.6f, 30.6f},
      {"scale 1 keeps a change of 1", 1, 30, 31, 30},
      {"scale 1 takes a change of 1.5", 1, 30, 31.5f, 31.5f},
      {"a first measurement always counts", 1, {}, 24.2f, 24.2f},
  };
  for (const Case& c : cases) {
    scroll::RowHeights h;
    h.set_count(3);
    if (c.known) h.set_height(1, *c.known);
    const virtual_list::MeasuredRow m[] = {{1, c.measured}, {7, 50}};  // row 7 is past the end
    // The tolerance is one device pixel plus 0.01: 0.51 at scale 2, so 0.4 is dropped and 0.6
    // taken, and 1.01 at scale 1, so a change of exactly 1 is dropped.
    virtual_list::store_heights(h, m, 1 / c.scale + 0.01f);
    EXPECT_EQ(h.height_of(1), c.want) << c.name;
    // Measuring row 1 again doesn't count it twice, and row 7 isn't counted.
    EXPECT_EQ(h.known_count, 1u) << c.name;
  }
}

TEST(RowMeasuring, StoredHeightsAgreeWithPlainSums) {
  // A fixed seed makes each run use the same sequence.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> row(0, 199);
  std::uniform_real_distribution<float> height(10, 60);
  scroll::RowHeights h;
  h.set_count(200);
  h.row_gap = 2;
  // The reference model: plain heights that are summed row by row and compared with offset_of.
  std::vector<std::optional<float>> naive(200);
  for (int round = 0; round < 400; ++round) {
    std::vector<virtual_list::MeasuredRow> batch;
    for (int k = 0; k < 5; ++k) {
      const auto r = static_cast<std::uint64_t>(row(rng));
      // In every third round a row with a known height gets 0.5 more, which is under the tolerance
      // of 1.01 and must be ignored.
      const float v = round % 3 == 0 && naive[r] ? *naive[r] + 0.5f : height(rng);
      batch.push_back({r, v});
    }
    virtual_list::store_heights(h, batch, 1.01f);
    // Applied in batch order against the latest kept height, since a batch can hold the same row
    // more than once.
    for (const auto& m : batch) {
      if (!naive[m.row] || std::abs(*naive[m.row] - m.height) > 1.01f) naive[m.row] = m.height;
    }
    // The sums are slow, so they are compared only in every 50th round.
    if (round % 50 != 49) continue;
    double known = 0;
    int count = 0;
    for (const auto& v : naive) {
      if (v) known += *v, ++count;
    }
    // A row without a height counts as the average of the known ones, or as 24 when none is known.
    const double average = count ? known / count : 24;
    double top = 0;
    for (std::uint64_t i = 0; i <= 200; i += 13) {
      top = 0;
      for (std::uint64_t j = 0; j < i; ++j) top += naive[j] ? *naive[j] : average;
      // One gap of 2 for each row above row i.
      top += 2.0 * static_cast<double>(i);
      EXPECT_NEAR(h.offset_of(i), top, 1e-2) << "row " << i << " round " << round;
    }
  }
}

// [SECTION] frames

struct ListScreen : Screen {
  std::uint64_t n = 1000;
  // When empty, the list measures its rows instead of using one fixed height.
  std::optional<float> fixed = 20;
  // The rows of the latest pass, in the order they were built.
  std::vector<std::uint64_t> built;
  // Runs inside the frame after the list, so a test can ask for another pass.
  std::function<void(ui::Ui&)> after = [](ui::Ui&) {};

  // The view is 100 high, and the content is made so tall that no offset used here reaches its
  // end.
  ListScreen() { place(kList, Rect::from_xywh(0, 0, 300, 100), Vec2{300, 100000}); }
  // Sets the height that the next layout reports for the rows from from up to, but not including,
  // to.
  void place_rows(std::uint64_t from, std::uint64_t to, float height) {
    for (std::uint64_t i = from; i < to; ++i) {
      place(virtual_list::row_id(virtual_list::rows_id(kList), i),
            Rect::from_xywh(0, 0, 300, height));
    }
  }
  FrameOutput build(int ms) {
    return frame(ms, [&](ui::Ui& ui) {
      // Cleared in each pass, or a frame built twice would list its rows twice.
      built.clear();
      VirtualList list(ui, kList, n);
      if (fixed) list = std::move(list).row_height(*fixed);
      std::move(list).show([&](const ui::Ui&, std::uint64_t i) { built.push_back(i); });
      after(ui);
    });
  }
  float offset() { return scroll_state(kList).offset.y; }
};

TEST(VirtualList, BuildsOnlyTheRowsNearTheViewWithSpacersForTheRest) {
  ListScreen s;
  s.build(0);
  s.set_scroll(kList, [](scroll::ScrollState& st) { st.offset = {0, 1000}; });
  s.build(16);
  std::vector<std::uint64_t> want;
  for (std::uint64_t i = 48; i < 58; ++i) want.push_back(i);
  EXPECT_EQ(s.built, want);
  const frame::Node* column = s.node(virtual_list::rows_id(kList));
  ASSERT_NE(column, nullptr);
  const auto& nodes = s.retained().tree.nodes;
  const frame::Node& first = nodes.at(column->children.front());
  const frame::Node& last = nodes.at(column->children.back());
  EXPECT_EQ(first.style->height, layout::Size::fixed(960));
  // Rows 58 to 999 follow the run, so this spacer is 942 * 20 = 18840 high.
  EXPECT_EQ(last.style->height, layout::Size::fixed((1000 - 58) * 20));
  // Ten rows and the two spacers.
  EXPECT_EQ(column->children.size(), 12u);

  ListScreen empty;
  empty.n = 0;
  empty.build(0);
  EXPECT_TRUE(empty.built.empty());
  EXPECT_TRUE(empty.node(virtual_list::rows_id(kList))->children.empty()) << "no spacers either";
}

TEST(VirtualList, AShowRowRequestKeepsTheMarginAndATallRowShowsItsTop) {
  struct Case {
    const char* name;
    float height;
    float offset;
    std::uint64_t row;
    float want;
  };
  // The margin is 8 px. Row 10 spans 200 to 220: revealed at the top it gives 200 - 8 = 192, at
  // the bottom 220 + 8 - 100 = 128. Row 6 spans 120 to 140 and already lies within the margins at
  // offset 100. A row of 300 can't fit, so its top decides: 2 * 300 - 8 = 592. Row 5000 is cut to
  // 999, whose bottom is 20000.
  const Case cases[] = {
      {"a row 2 px above the view", 20, 202, 10, 192},
      {"a row below the view", 20, 0, 10, 128},
      {"a row in view", 20, 100, 6, 100},
      {"a row taller than the view", 300, 0, 2, 592},
      {"a row past the end is the last", 20, 0, 5000, 1000 * 20 - 92},
  };
  for (const Case& c : cases) {
    ListScreen s;
    s.fixed = c.height;
    // Without motion the offset jumps, so the final value can be read in the same frame.
    s.set_reduced_motion(true);
    s.build(0);
    s.set_scroll(kList, [&](scroll::ScrollState& st) { st.offset = {0, c.offset}; });
    s.frame(16, [&](ui::Ui& ui) {
      VirtualList(ui, kList, s.n)
          .row_height(c.height)
          .scroll_to(c.row)
          .show([](const ui::Ui&, std::uint64_t) {});
    });
    EXPECT_EQ(s.offset(), c.want) << c.name;
  }
}

TEST(VirtualList, ARequestWaitsForALayout) {
  ListScreen s;
  s.set_reduced_motion(true);
  // One entry per pass. Row 30 ends at 620, so showing it with the 8 px margin gives 620 + 8 - 100
  // = 528 in the second pass.
  std::vector<float> offsets;
  s.frame(0, [&](ui::Ui& ui) {
    VirtualList(ui, kList, s.n).row_height(20).scroll_to(30).show([](const ui::Ui&, std::uint64_t) {
    });
    offsets.push_back(s.ctx.shared()
                          .borrow_mut()
                          ->memory.get_or_default<scroll::ScrollState>(Id::with(kList, "scroll"))
                          .offset.y);
  });
  // The first pass has no layout to reveal against; the repeated pass has one.
  EXPECT_EQ(offsets, (std::vector<float>{0, 30 * 20 + 20 - 92}));
}

TEST(VirtualList, TheFocusedRowStaysBuiltFarAway) {
  ListScreen s;
  s.build(0);
  auto focusable_rows = [&](int ms) {
    s.frame(ms, [&](ui::Ui& ui) {
      s.built.clear();
      VirtualList(ui, kList, s.n).row_height(20).show([&](const ui::Ui& row, std::uint64_t i) {
        s.built.push_back(i);
        // The id comes from the row's number, so the focus stays with row 3 wherever the list is
        // scrolled.
        leaf(row, Id::with(Id{77}, i), focus_sense());
      });
    });
  };
  focusable_rows(16);
  // Set after a frame that built row 3, so the focused node exists.
  s.focus(Id::with(Id{77}, std::uint64_t{3}));
  focusable_rows(32);
  s.set_scroll(kList, [](scroll::ScrollState& st) { st.offset = {0, 4000}; });
  focusable_rows(48);
  focusable_rows(64);
  EXPECT_EQ(s.built.front(), 3u);
  // 4000 / 20 = 200, less two rows: the run near the view follows the focused row directly.
  EXPECT_EQ(s.built[1], 198u);
}

// A row of one line carries its text and must draw as a row holding a label: a row centres its
// child across, and a line that wraps into two overflows the row both ways. (A word wider than
// the row would break in the row's own text, where a label would stand out past the row.)
TEST(VirtualList, TextRowsDrawAsRowsHoldingALabel) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    std::string words;
    for (int w = 0; w < 12; ++w) words += " words";
    // Three kinds of text: lines long enough to wrap (2, 8, 14), lines with letters outside ASCII
    // (1, 5, 9) and plain short ones. The 260 px view holds about 14 rows of 18 px, so all three
    // are drawn.
    texts.push_back(i % 6 == 2   ? std::to_string(i) + words
                    : i % 4 == 1 ? "\u00dcbergr\u00f6\u00dfe " + std::to_string(i)
                                 : "line " + std::to_string(i));
  }
  auto draw = [&](bool text_rows) {
    // Each drawing gets its own context, so no state passes from one variant to the other.
    Context ctx = Context::with_theme(style::Theme::dark());
    auto build = [&](ui::Ui& ui) {
      VirtualList list = std::move(ui.virtual_list(texts.size())).id(kList).row_height(18);
      list.area.own_style.height = layout::Size::fixed(260);
      OpenVirtualList open = std::move(list).begin();
      for (const std::uint64_t i : open.rows()) {
        if (text_rows) {
          open.text_row(i, texts[i]);
        } else {
          open.row(i).label(texts[i]);
        }
      }
      std::move(open).end();
    };
    FrameOutput out = tovu_ui::testing::draw_frame(ctx, {300, 280}, 1, build);
    // The second frame replaces the first because it is built with the first one's layout at hand.
    out = tovu_ui::testing::draw_frame(ctx, {300, 280}, 1, build);
    return tovu_ui::testing::render_display_list(out.display_list, {300, 280}).pixels;
  };
  const std::vector<std::uint32_t> labels = draw(false);
  EXPECT_TRUE(draw(true) == labels);
  // Guards against comparing two blank pictures: more than 500 pixels must differ from the one in
  // the corner.
  EXPECT_GT(std::ranges::count_if(labels, [&](std::uint32_t p) { return p != labels[0]; }), 500);

  // The same holds for a row that ends its children across, or starts them.
  for (const style::Align align : {style::Align::Start, style::Align::End}) {
    auto row = [&](bool text_row) {
      Context ctx = Context::with_theme(style::Theme::dark());
      auto build = [&](ui::Ui& ui) {
        // One line that fits and one that wraps.
        for (const std::string& text : {texts[1], texts[2]}) {
          if (text_row) {
            // Repeats by hand the kind, height, padding and alignment of the container below, so
            // the two differ only in which node holds the text.
            ui::NodeBuilder b(ui, Id::with(ui.scope, text));
            b.kind_ = style::WidgetKind::Row;
            b.style_->height = layout::Size::fixed(30);
            b.style_->padding = {3, 4, 5, 6};
            b.style_->align_items = align;
            std::move(b).text(text).show();
          } else {
            widget::Container c = ui.row();
            c.own_style.height = layout::Size::fixed(30);
            c.own_style.padding = {3, 4, 5, 6};
            c.own_style.align_items = align;
            std::move(c).show([&](ui::Ui& inner) { inner.label(text); });
          }
        }
      };
      FrameOutput out = tovu_ui::testing::draw_frame(ctx, {200, 120}, 1, build);
      return tovu_ui::testing::render_display_list(out.display_list, {200, 120}).pixels;
    };
    EXPECT_TRUE(row(true) == row(false)) << static_cast<int>(align);
  }
}

TEST(VirtualListDeath, RowsOutOfOrderOrLeftUnopenedStop) {
  ListScreen s;
  s.n = 7;
  // Each death statement runs in a child process, so s is unchanged for the next one. Here row 4
  // is skipped.
  EXPECT_DEATH(s.frame(0,
                       [&](ui::Ui& ui) {
                         auto open = VirtualList(ui, kList, 7).row_height(20).begin();
                         open.row(0);
                         open.row(1);
                         open.row(2);
                         open.row(3);
                         open.row(5);
                       }),
               "open the rows of a virtual list in the order rows gives, once each: expected row "
               "Some\\(4\\) and was asked for row 5");
  // Ending after three rows must stop as well, since the remaining rows would be missing from the
  // column.
  EXPECT_DEATH(s.frame(0,
                       [&](ui::Ui& ui) {
                         auto open = VirtualList(ui, kList, 7).row_height(20).begin();
                         open.row(0);
                         open.row(1);
                         open.row(2);
                         std::move(open).end();
                       }),
               "open every row rows gives before ending a virtual list: 3 of 7 were opened");
  // The list has a single row, so nothing is expected after it and a second opening stops with
  // None.
  EXPECT_DEATH(s.frame(0,
                       [&](ui::Ui& ui) {
                         auto open = VirtualList(ui, kList, 1).row_height(20).begin();
                         open.row(0);
                         open.row(0);
                       }),
               "expected row None and was asked for row 0");
}

TEST(VirtualList, MeasuredRowsKeepTheAnchorRowStill) {
  ListScreen s;
  s.fixed.reset();
  s.place_rows(0, 40, 24);
  s.build(0);
  // 48 is the top of row 2 at 24 px a row, which makes it the anchor.
  s.set_scroll(kList, [](scroll::ScrollState& st) { st.offset = {0, 48}; });
  s.place_rows(0, 2, 40);  // rows 0 and 1, above the anchor row 2, turn out taller
  s.build(16);
  EXPECT_EQ(s.offset(), 48) << "the new heights are laid out, not yet read";
  bool discard = true;
  s.after = [&](ui::Ui& ui) {
    // Only the first pass asks for a discard; asking in each pass would keep repeating the frame.
    if (std::exchange(discard, false)) ui.request_discard();
  };
  const FrameOutput out = s.build(32);
  EXPECT_EQ(out.passes, 2);
  // Rows 0 and 1 grew from 24 to 40, so row 2 moved down by 2 * 16 = 32 and the offset follows
  // from 48 to 80. A second correction in the repeated pass would give 112.
  EXPECT_EQ(s.offset(), 80) << "moved by 32 once, though built twice";
  const float top_of_3 = [&] {
    scroll::RowHeights h = s.ctx.shared().borrow_mut()->memory.get_or_default<scroll::RowHeights>(
        virtual_list::heights_id(kList));
    // The top of row 2 from the stored heights: 40 + 40 = 80.
    return h.offset_of(2);
  }();
  EXPECT_EQ(top_of_3 - s.offset(), 0) << "row 2 stays at the view's top";
}

TEST(VirtualList, AShrinkAboveTheAnchorScrollsBackAndACutCountCorrectsNothing) {
  ListScreen s;
  s.fixed.reset();
  s.place_rows(0, 40, 24);
  s.build(0);
  // Row 1 spans 24 to 48, so it is the anchor and begins 6 px above the view's top.
  s.set_scroll(kList, [](scroll::ScrollState& st) { st.offset = {0, 30}; });
  // Rows 1 and 2 shrink too, but only row 0 lies above the anchor: its 24 - 2 = 22 takes the
  // offset from 30 to 8.
  s.place_rows(0, 3, 2);
  s.build(16);
  s.build(32);
  EXPECT_EQ(s.offset(), 8) << "row 1 moved up by 22";
  // Row 1 no longer exists, so the growth of row 0 from 2 to 200 has no anchor to hold still and
  // the offset stays.
  s.n = 1;
  s.place_rows(0, 1, 200);
  s.build(48);
  s.build(64);
  EXPECT_EQ(s.offset(), 8) << "the anchor row is gone";
}

}  // namespace
}  // namespace tovu_ui::widget
