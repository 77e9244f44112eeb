// The frame benchmark's launcher screen, built, laid out, painted and rendered through the damage
// tracker: once its lists have grown, a frame of it and a frame after a hover move allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "test_support/alloc_counter.h"
#include "test_support/launcher_frame.h"

namespace tovu_ui {
namespace {

using test_support::launcher_frame::LauncherFrame;
using tovu_core::geom::Rect;

// One frame end to end; the drawn list goes back to the context as the shell hands it.
void whole_frame(LauncherFrame& s) {
  FrameOutput out = s.frame();
  s.render(out);
  s.done(std::move(out));
}

// Half a second after the last frame, so the rows' hover transitions have settled.
void hover(LauncherFrame& s, Rect over) {
  s.ms += 500;
  s.ctx.event(tovu_core::input::PointerMoved{over.center()}, std::chrono::milliseconds(s.ms));
}

TEST(WarmFrame, AFrameAndAHoverFrameOfALauncherScreenAllocateNothing) {
  LauncherFrame s;
  whole_frame(s);
  std::vector<Rect> rows;
  {
    const frame::RetainedFrame& f = *s.ctx.shared().borrow()->retained;
    for (std::size_t i = 0; i < f.tree.nodes.size(); ++i) {
      if (f.tree.nodes[i].kind == style::WidgetKind::TableRow) rows.push_back(f.rects.rects[i]);
    }
  }
  ASSERT_GE(rows.size(), 7u);
  // Frames alternate between two sets of lists: a few frames grow both, hovers included.
  for (int i = 0; i < 3; ++i) whole_frame(s);
  for (int i = 0; i < 4; ++i) {
    hover(s, rows[5 + static_cast<std::size_t>(i % 2)]);
    whole_frame(s);
  }
  {
    test_support::AllocationCounter count;
    whole_frame(s);
    EXPECT_EQ(count.count(), 0u) << "a warm frame";
  }
  for (const Rect& over : {rows[5], rows[6]}) {
    hover(s, over);
    test_support::AllocationCounter count;
    whole_frame(s);
    EXPECT_EQ(count.count(), 0u) << "a hover frame";
  }
}

}  // namespace
}  // namespace tovu_ui
