// A small launcher-like screen built, laid out, painted and rendered through the damage tracker:
// once its lists have grown, a frame of it and a frame after a hover move allocate nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support/alloc_counter.h"
#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_ui/context.h"
#include "tovu_ui/scroll/row_plan.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/label.h"

namespace tovu_ui {
namespace {

using layout::Size;
using std::chrono::milliseconds;
using tovu_core::Id;
using tovu_core::geom::Rect;

constexpr std::int32_t kWidth = 480, kHeight = 320;
constexpr float kLine = 16, kOffset = 400;

struct LauncherScreen {
  std::vector<std::string> lines;
  scroll::FixedRows rows{300, kLine, 0};
  Context ctx = Context::with_theme(style::Theme::dark());
  tovu_gfx::renderer::CpuRenderer renderer;
  tovu_gfx::damage::DamageTracker tracker;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kWidth} * kHeight);
  int ms = 0;
  Rect play;  // the first button, where the hover goes

  LauncherScreen() {
    for (int i = 0; i < 300; ++i) {
      lines.push_back("[12:00:" + std::to_string(i % 60) + "] instance " + std::to_string(i) +
                      ": loaded every mod");
    }
  }

  void build(const ui::Ui& root) {
    auto [response, column] = root.node()
                                  .style([](style::Style s) {
                                    s.direction = style::Direction::Column;
                                    s.width = Size::fraction(1);
                                    s.height = Size::fraction(1);
                                    return s;
                                  })
                                  .begin();
    (void)response;
    column.node()
        .style([](style::Style s) {
          s.direction = style::Direction::Row;
          s.gap = 6;
          return s;
        })
        .show_children([&](const ui::Ui& bar) {
          play = bar.with_scope(Id{1}).button("Play").show().rect.value_or(Rect{});
          bar.with_scope(Id{2}).button("Open the instance folder");
          bar.with_scope(Id{3}).label("Geometry Dash 2.206, ready to play");
          bar.with_scope(Id{4}).label("Ready");
          return 0;
        });
    // Only the visible lines are built, with spacers for the rest.
    ui::NodeBuilder log = column.node();
    log.scroll_motion = 0;
    log.scroll_offset = {0, kOffset};
    std::move(log)
        .style([](style::Style s) {
          s.width = Size::fraction(1);
          s.height = Size::fraction(1);
          s.clip = true;
          s.corner_radii = style::Sides{6, 6, 6, 6};
          s.direction = style::Direction::Column;
          return s;
        })
        .show_children([&](const ui::Ui& list) {
          const scroll::RowPlan plan = scroll::plan_rows(
              rows, {rows.row_at(kOffset), rows.row_at(kOffset + kHeight) + 1}, std::uint64_t{2});
          auto spacer = [&](float h, std::uint64_t key) {
            list.with_scope(Id{key})
                .node()
                .style([h](style::Style s) {
                  s.height = Size::fixed(h);
                  return s;
                })
                .show();
          };
          for (const scroll::PlannedRun& run : plan.runs) {
            if (run.spacer_before) spacer(*run.spacer_before, 100'000 + run.rows.start);
            for (std::uint64_t i = run.rows.start; i < run.rows.end; ++i) {
              ui::NodeBuilder line = list.with_scope(Id{i + 1}).node();
              line.wrap = false;
              std::move(line).senses(Senses{.hover = true}).text(lines[i]).show();
            }
          }
          spacer(plan.trailing, 200'000);
          return 0;
        });
  }

  // One frame end to end; the drawn list goes back to the context as the shell hands it.
  void frame() {
    ms += 500;
    const FrameInput input{milliseconds(ms), Rect::from_xywh(0, 0, kWidth, kHeight), 1, {}};
    for (;;) {
      ui::Ui root = ctx.begin_pass(input);
      build(root);
      if (std::optional<FrameOutput> out = ctx.end_pass()) {
        const tovu_gfx::damage::DamageRegion& region =
            tracker.update(out->display_list, kWidth, kHeight);
        renderer.render_damage(out->display_list,
                               tovu_gfx::PixmapMut::make(kWidth, kHeight, pixels), region);
        ctx.recycle(std::move(out->display_list));
        return;
      }
    }
  }
  void hover(Rect over) {
    ctx.event(tovu_core::input::PointerMoved{over.center()}, milliseconds(ms + 250));
  }
};

TEST(WarmFrame, AFrameAndAHoverFrameOfALauncherScreenAllocateNothing) {
  LauncherScreen s;
  // Frames alternate between two sets of lists: a few frames grow both, hovers included.
  for (int i = 0; i < 4; ++i) s.frame();
  ASSERT_FALSE(s.play.is_empty());
  const Rect away = s.play.translate({0, 200});
  for (int i = 0; i < 4; ++i) {
    s.hover(i % 2 ? away : s.play);
    s.frame();
  }
  {
    test_support::AllocationCounter count;
    s.frame();
    EXPECT_EQ(count.count(), 0u) << "a warm frame";
  }
  for (const Rect& over : {s.play, away}) {
    s.hover(over);
    test_support::AllocationCounter count;
    s.frame();
    EXPECT_EQ(count.count(), 0u) << "a hover frame";
  }
}

}  // namespace
}  // namespace tovu_ui
