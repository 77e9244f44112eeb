/*
 * Checks how ExitGhosts keeps drawing nodes that have left the frame until their exit motion ends.
 * Tests put captures in `previous` and call begin_frame with the ids still present; captures whose
 * id is gone can become entries of `closing`. Further begin_frame calls advance the clock, and
 * paint_layer then records the ghosts as they look at that time. Times are passed in, so nothing
 * waits.
 */
#include "tovu_ui/paint/exit_ghosts.h"

#include <gtest/gtest.h>

#include <limits>
#include <variant>

namespace tovu_ui::paint {
namespace {

using tovu_gfx::Canvas;
using tovu_gfx::DrawCmd;
namespace cmd = tovu_gfx::cmd;
using namespace std::chrono_literals;

const Id kA{11};
const Id kB{12};

Captured capture(Id id, std::optional<Id> parent = {}, Duration duration = 200ms,
                 Duration delay = 0ms) {
  Captured c;
  c.id = id;
  c.parent = parent;
  c.exit.duration = duration;
  c.exit.delay = delay;
  // Opacity the exit ends at, so a capture fades from full to nothing.
  c.exit.opacity = 0;
  c.rect = Rect{{0, 0}, {10, 10}};
  // Must match the layer paint() asks for, or the ghost would not show in its list.
  c.layer = 1;
  c.drawing.commands = {cmd::Fill{tovu_gfx::Paint::solid({1, 0, 0, 1}), Rect{{0, 0}, {10, 10}}}};
  return c;
}

// Fills in only the id map, which is enough to say which nodes are present.
frame::RetainedFrame frame_with(std::initializer_list<Id> ids) {
  frame::RetainedFrame f;
  NodeIndex i = 0;
  for (Id id : ids) f.id_map[id] = i++;
  return f;
}

std::vector<DrawCmd> paint(ExitGhosts& g) {
  Canvas canvas(1);
  g.paint_layer(canvas, 1);
  return canvas.commands();
}

TEST(ExitGhosts, FadesThenEnds) {
  ExitGhosts g;
  g.previous = {capture(kA)};
  g.begin_frame(frame_with({}), 1s, false);
  ASSERT_EQ(g.closing.size(), 1u);
  g.begin_frame(frame_with({}), 1s + 100ms, false);
  auto list = paint(g);
  ASSERT_FALSE(list.empty());
  const auto* layer = std::get_if<cmd::PushLayer>(&list[1]);
  ASSERT_NE(layer, nullptr);
  // 100 of 200 ms is half way from 1 to 0.
  EXPECT_NEAR(layer->opacity, 0.5f, 1e-5);
  // The end is exclusive: once the elapsed time equals the duration, the ghost is gone rather than
  // painted at opacity 0.
  g.begin_frame(frame_with({}), 1s + 200ms, false);
  EXPECT_TRUE(paint(g).empty());
  EXPECT_FALSE(g.running());
}

TEST(ExitGhosts, WhichCapturesBecomeGhosts) {
  struct Case {
    const char* name;
    std::vector<Captured> previous;
    std::initializer_list<Id> present;
    std::vector<Id> expected;
  };
  // Children are listed before their parent, so the result cannot depend on meeting the parent
  // first.
  const Case cases[] = {
      {"zero duration whatever the delay", {capture(kA, {}, 0ms, 500ms)}, {}, {}},
      {"parent and child together", {capture(kB, kA), capture(kA)}, {}, {kA}},
      {"child alone", {capture(kB, kA), capture(kA)}, {kA}, {kB}},
      {"one ghost per id", {capture(kA), capture(kA)}, {}, {kA}},
  };
  for (const Case& c : cases) {
    ExitGhosts g;
    g.previous = c.previous;
    g.begin_frame(frame_with(c.present), 1s, false);
    std::vector<Id> got;
    for (const Closing& k : g.closing) got.push_back(k.captured.id);
    EXPECT_EQ(got, c.expected) << c.name;
    // Nothing was captured during this frame, so ending it must leave no old captures to start
    // ghosts again.
    g.end_frame();
    EXPECT_TRUE(g.previous.empty()) << c.name;
  }
}

TEST(ExitGhosts, ComingBackAndReducedMotionEndGhosts) {
  ExitGhosts g;
  g.previous = {capture(kA)};
  g.begin_frame(frame_with({}), 1s, false);
  g.begin_frame(frame_with({kA}), 1s + 10ms, false);
  EXPECT_FALSE(g.running());

  g.previous = {capture(kA)};
  g.begin_frame(frame_with({}), 2s, false);
  g.previous = {capture(kB)};
  // Reduced motion has to end the running ghost of kA and also keep the newly gone kB from
  // starting one.
  g.begin_frame(frame_with({}), 2s + 10ms, true);
  EXPECT_FALSE(g.running());
}

TEST(ExitGhosts, DelayKeepsTheLastLookAndTheOldTransformAndClip) {
  ExitGhosts g;
  Captured c = capture(kA, {}, 200ms, 100ms);
  c.exit.scale = 0.5f;
  c.transform = tovu_core::geom::Transform::translate(0, -30);
  c.clip_bounds = Rect{{0, 0}, {50, 50}};
  g.previous = {c};
  g.begin_frame(frame_with({}), 1s, false);
  // 50 ms is still inside the 100 ms delay, so neither the fade nor the scale to 0.5 may have
  // begun.
  g.begin_frame(frame_with({}), 1s + 50ms, false);
  auto list = paint(g);
  // clip, the kept transform, the drawing as it was: no motion, no layer
  ASSERT_EQ(list.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<cmd::PushClip>(list[0]));
  EXPECT_EQ(std::get<cmd::PushTransform>(list[1]).transform, c.transform);
  EXPECT_TRUE(std::holds_alternative<cmd::Fill>(list[2]));
}

TEST(ExitGhosts, HugeTimesSaturateInsteadOfStopping) {
  constexpr Duration kMax{std::numeric_limits<Duration::rep>::max()};
  ExitGhosts g;
  g.previous = {capture(kA, {}, kMax, kMax)};
  g.begin_frame(frame_with({}), 1s, false);
  // Delay plus duration exceeds what Duration can hold. The elapsed time, kMax - 1s, is still
  // shorter than the delay alone, so the ghost must be playing.
  g.begin_frame(frame_with({}), kMax, false);
  EXPECT_FALSE(paint(g).empty());  // still playing: its end saturated
  EXPECT_TRUE(g.running());
}

}  // namespace
}  // namespace tovu_ui::paint
