// The layout dump: where the end-to-end tests aim their input, and how they know the program
// took it and drew what follows.
#include "ui/window/layout_dump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "fs/files.h"
#include "test_support/temp_dir.h"
#include "tovu_core/input/event.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/text_input.h"
#include "ui/theme.h"

namespace orvik::ui::window::layout_dump {
namespace {

namespace input = tovu_core::input;
using tovu_core::geom::Rect;

TEST(LayoutDump, StateAndNodesReadBack) {
  const std::vector<NamedRect> rects = {{"Add existing\u2026", Rect::from_xywh(205, 44, 113, 28)},
                                        {"Mega Hack + 2 DLL", Rect::from_xywh(139, 179, 121, 16)}};
  for (const FrameState& state : {FrameState{7, 2, 2, 5, std::pair{300, 400}, true, 4242},
                                  FrameState{1, 0, 0, 0, std::nullopt, false, 1}}) {
    const std::string text = to_text(state, rects);
    EXPECT_EQ(state_from_text(text), state) << text;
    const std::vector<NamedRect> back = from_text(text);
    ASSERT_EQ(back.size(), rects.size()) << text;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(back[i].name, rects[i].name);
      EXPECT_EQ(back[i].rect, rects[i].rect);
    }
  }
  EXPECT_EQ(state_from_text("1 92 90 27 Name\n"), std::nullopt);
  EXPECT_EQ(state_from_text("# frame 3 presses 1\n"), std::nullopt);
}

class LayoutDumpFrames : public ::testing::Test {
 protected:
  // One frame built as the shell builds it, the writer called at the start of every pass.
  void frame() {
    time_ += std::chrono::milliseconds(16);
    for (;;) {
      tovu_ui::ui::Ui root = ctx_.begin_pass(tovu_ui::FrameInput{
          time_, Rect::from_xywh(0, 0, 400, 300), 1, tovu_ui::WindowState{}});
      writer_.pass(root);
      // The caption follows the clicks of earlier frames only, as a sort shown from the
      // next frame does.
      if (field_) {
        root.text_input(text_).show();
      } else if (root.button(clicks_ == 0 ? "Go" : "Again").clicked()) {
        pending_ += 1;
      }
      if (ctx_.end_pass()) break;
    }
    clicks_ += pending_;
    pending_ = 0;
  }
  // Frames until one settles.
  void settle() {
    for (int n = 0; !state().settled; ++n) {
      ASSERT_LT(n, 60) << dump();
      frame();
    }
  }
  std::string dump() const { return fs::read_file(dir_ / "layout.txt").value_or(""); }
  FrameState state() const { return state_from_text(dump()).value_or(FrameState{}); }
  std::optional<Rect> find(std::string_view name) const {
    for (const NamedRect& r : from_text(dump())) {
      if (r.name == name) return r.rect;
    }
    return std::nullopt;
  }
  void event(input::Event e) { ctx_.event(std::move(e), time_); }

  test_support::TempDir dir_;
  Writer writer_{dir_ / "layout.txt"};
  tovu_ui::Context ctx_ = tovu_ui::Context::with_theme(theme::orvik_theme());
  std::chrono::nanoseconds time_{};
  int clicks_ = 0;
  int pending_ = 0;
  bool field_ = false;
  std::string text_;
};

// The frame after the one that took a click is written though nothing else asks for a frame:
// it is the one that shows what the click did.
TEST_F(LayoutDumpFrames, TheFrameAfterTheInputIsWritten) {
  settle();
  const std::optional<Rect> go = find("Go");
  ASSERT_TRUE(go) << dump();

  const tovu_core::geom::Vec2 at{std::floor(go->center().x), std::floor(go->center().y)};
  event(input::PointerMoved{at});
  event(input::PointerPressed{input::PointerButton::primary(), at});
  event(input::PointerReleased{input::PointerButton::primary(), at});
  frame();
  const FrameState took = state();
  EXPECT_EQ(took.presses, 1u);
  EXPECT_EQ(took.releases, 1u);
  EXPECT_EQ(took.pointer, (std::pair{static_cast<int>(at.x), static_cast<int>(at.y)}));
  EXPECT_FALSE(took.settled) << dump();
  EXPECT_TRUE(find("Go")) << dump();

  // Every frame is written until one asks for no other (the button's hover fades in), and
  // one more after that.
  for (std::uint64_t n = took.frame + 1; !state().settled; ++n) {
    ASSERT_LT(n, took.frame + 60) << dump();
    frame();
    ASSERT_EQ(state().frame, n) << dump();
  }
  EXPECT_TRUE(find("Again")) << dump();
}

// Keys count without their modifiers.
TEST_F(LayoutDumpFrames, CountsKeysWithoutModifiers) {
  frame();
  const input::Modifiers ctrl{false, true, false, false};
  event(input::KeyDown{ctrl, input::Key::from_named(input::NamedKey::Control), false, {}});
  event(input::KeyDown{ctrl, input::Key::from_char(U'f'), false, {}});
  event(input::KeyUp{ctrl, input::Key::from_char(U'f'), {}});
  event(input::KeyUp{{}, input::Key::from_named(input::NamedKey::Control), {}});
  frame();
  EXPECT_EQ(state().keys, 1u) << dump();
  event(input::KeyDown{{}, input::Key::from_named(input::NamedKey::Escape), false, {}});
  frame();
  EXPECT_EQ(state().keys, 2u) << dump();
}

// A field takes a key typed twice within one frame twice.
TEST_F(LayoutDumpFrames, CountsEveryKeyAFieldTakes) {
  field_ = true;
  frame();
  event(input::PointerPressed{input::PointerButton::primary(), {10, 10}});
  event(input::PointerReleased{input::PointerButton::primary(), {10, 10}});
  frame();
  settle();
  for (int i = 0; i < 2; ++i) {
    event(input::KeyDown{{}, input::Key::from_char(U'a'), false, {}});
    event(input::KeyUp{{}, input::Key::from_char(U'a'), {}});
  }
  frame();
  EXPECT_EQ(state().keys, 2u) << dump();
}

}  // namespace
}  // namespace orvik::ui::window::layout_dump
