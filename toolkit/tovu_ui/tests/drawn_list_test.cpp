// A frame that paints what the last painted frame painted hands the last list out again instead
// of recording it anew. Checked against a context that records every frame, list for list, over
// random frames that change a little between frames (or not at all).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "test_support/alloc_counter.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/label.h"

namespace tovu_ui {
namespace {

using layout::Size;
using std::chrono::milliseconds;
using tovu_core::Id;
using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

// What a frame shows, as plain values: each field is a way a frame can differ from the last.
struct Scene {
  int rows = 4;           // buttons in the column
  int text = 0;           // the status line's words
  int tint = 0;           // the status line's colour
  int offset = 0;         // the scrolled list's offset
  bool leaving = false;   // a node with an exit motion is shown
  bool entering = false;  // a node with an entrance is shown
  bool drawing = false;   // a node drawn by a callback, in one of two colours
  int drawn_tint = 0;
  int hover = -1;  // the button under the pointer, or none
  float scale = 1;
  bool overlay = false;  // the debug overlay
};

void build(const ui::Ui& root, const Scene& scene, Rect& first_button) {
  auto [response, column] = root.node()
                                .style([](style::Style s) {
                                  s.direction = style::Direction::Column;
                                  s.width = Size::fraction(1);
                                  s.height = Size::fraction(1);
                                  s.gap = 4;
                                  return s;
                                })
                                .begin();
  (void)response;
  for (int i = 0; i < scene.rows; ++i) {
    const Rect r = column.with_scope(Id{static_cast<std::uint64_t>(10 + i)})
                       .button("Row " + std::to_string(i))
                       .show()
                       .rect.value_or(Rect{});
    if (i == 0) first_button = r;
  }
  const char* words[] = {"Ready", "Downloading 50%", "Playing"};
  const tovu_core::color::Color tints[] = {{1, 1, 1, 1}, {0.9f, 0.7f, 0.2f, 1}};
  column.with_scope(Id{2})
      .node()
      .text(words[scene.text])
      .style([&](style::Style s) { return std::move(s.color(tints[scene.tint])); })
      .show();
  // A faded text leaving or entering over 300 ms.
  const auto moving = [&](std::uint64_t key, const char* text, bool leaves) {
    column.with_scope(Id{key})
        .node()
        .text(text)
        .style([leaves](style::Style s) {
          style::Presence p;
          p.duration = milliseconds(300);
          p.opacity = 0;
          (leaves ? s.exit : s.enter) = p;
          return s;
        })
        .show();
  };
  if (scene.leaving) moving(3, "Leaving", true);
  if (scene.entering) moving(4, "Entering", false);
  if (scene.drawing) {
    const tovu_core::color::Color colour = tints[scene.drawn_tint];
    column.with_scope(Id{5})
        .node()
        .style([](style::Style s) {
          s.width = Size::fixed(20);
          s.height = Size::fixed(20);
          return s;
        })
        .show_painted([colour](ui::UiCanvas& c, Rect, const Response&) {
          c.canvas.fill(tovu_gfx::Paint::solid(colour),
                        tovu_core::geom::RoundedRect{Rect::from_xywh(0, 0, 20, 20), {}});
        });
  }
  ui::NodeBuilder list = column.with_scope(Id{6}).node();
  list.scroll_motion = 0;
  list.scroll_offset = {0, static_cast<float>(scene.offset)};
  std::move(list)
      .style([](style::Style s) {
        s.width = Size::fraction(1);
        s.height = Size::fixed(60);
        s.clip = true;
        s.direction = style::Direction::Column;
        return s;
      })
      .show_children([](const ui::Ui& lines) {
        for (std::uint64_t i = 0; i < 8; ++i) {
          lines.with_scope(Id{100 + i}).label("Line " + std::to_string(i));
        }
        return 0;
      });
}

// Glyph masks are told apart by id, and two contexts rasterise their own: compared here by
// what they hold.
bool same_lists(const tovu_gfx::DisplayList& a, const tovu_gfx::DisplayList& b) {
  if (a.scale != b.scale || a.commands.size() != b.commands.size()) return false;
  for (std::size_t i = 0; i < a.commands.size(); ++i) {
    const auto* x = std::get_if<tovu_gfx::cmd::Glyphs>(&a.commands[i]);
    const auto* y = std::get_if<tovu_gfx::cmd::Glyphs>(&b.commands[i]);
    if (!x || !y) {
      if (!(a.commands[i] == b.commands[i])) return false;
      continue;
    }
    if (!(x->run.paint == y->run.paint) || x->run.glyphs.size() != y->run.glyphs.size()) {
      return false;
    }
    for (std::size_t g = 0; g < x->run.glyphs.size(); ++g) {
      const tovu_gfx::Glyph& p = x->run.glyphs[g];
      const tovu_gfx::Glyph& q = y->run.glyphs[g];
      if (p.x != q.x || p.y != q.y || p.mask.width() != q.mask.width() ||
          p.mask.height() != q.mask.height() || p.mask.coverage() != q.mask.coverage()) {
        return false;
      }
    }
  }
  return true;
}

struct Screen {
  Context ctx = Context::with_theme(style::Theme::dark());
  Rect first_button;
  int ms = 0;
  const void* last_out = nullptr;

  explicit Screen(bool reuse) {
    ctx.shared().lend_mut("test", [reuse](ContextState& s) { s.drawn.enabled = reuse; });
  }

  // One frame as the shell runs it: the list goes back once drawn, unless the shell keeps it.
  // Whether the frame handed out the last list again; `copy`, when given, gets a copy of it.
  bool frame(const Scene& scene, tovu_gfx::DisplayList* copy = nullptr, bool hand_back = true) {
    ms += 16;
    ctx.shared().lend_mut("test",
                          [&](ContextState& s) { s.debug_overlay.show_boxes = scene.overlay; });
    const FrameInput input{milliseconds(ms), Rect::from_xywh(0, 0, 320, 400), scene.scale, {}};
    if (scene.hover >= 0) {
      const Vec2 at = first_button.center() + Vec2{0, 30.0f * static_cast<float>(scene.hover)};
      ctx.event(tovu_core::input::PointerMoved{at}, milliseconds(ms - 8));
    }
    const std::uint64_t before = handed_again();
    for (;;) {
      ui::Ui root = ctx.begin_pass(input);
      build(root, scene, first_button);
      if (std::optional<FrameOutput> out = ctx.end_pass()) {
        if (copy) *copy = out->display_list;
        if (hand_back) {
          ctx.recycle(std::move(out->display_list));
        } else {
          kept = std::move(out->display_list);
        }
        return handed_again() != before;
      }
    }
  }

  std::uint64_t handed_again() {
    return ctx.shared().lend("test", [](const ContextState& s) { return s.drawn.handed_again; });
  }

  tovu_gfx::DisplayList kept;  // the last list the shell kept
};

TEST(DrawnList, FramesHandedOutAgainMatchFramesPaintedAnew) {
  std::mt19937 rng(20261215);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Screen reused(true), painted(false);
  Scene scene;
  int handed_again = 0;
  for (int frame = 0; frame < 400; ++frame) {
    switch (pick(12)) {
      case 0:
        scene.rows = 2 + pick(4);
        break;
      case 1:
        scene.text = pick(3);
        break;
      case 2:
        scene.tint = pick(2);
        break;
      case 3:
        scene.offset = pick(3) * 10;
        break;
      case 4:
        scene.leaving = pick(4) == 0;
        break;
      case 5:
        scene.entering = pick(4) == 0;
        break;
      case 6:
        scene.drawing = !scene.drawing;
        break;
      case 7:
        scene.drawn_tint = pick(2);
        break;
      case 8:
        scene.hover = pick(5) - 1;
        break;
      case 9:
        scene.scale = pick(8) == 0 ? 2.0f : 1.0f;
        break;
      case 10:
        scene.overlay = pick(6) == 0;
        break;
      default:
        break;  // nothing changes
    }
    tovu_gfx::DisplayList a, b;
    // Now and then the shell keeps a list: the next frame must paint.
    const bool hand_back = pick(10) != 0;
    const bool again = reused.frame(scene, &a, hand_back);
    painted.frame(scene, &b, hand_back);
    ASSERT_TRUE(same_lists(a, b)) << "frame " << frame;
    if (again) ++handed_again;
  }
  // The route was taken, not only matched.
  EXPECT_GT(handed_again, 20);
}

TEST(DrawnList, AnUnchangedFrameHandsOutTheLastListAndAllocatesNothing) {
  Screen s(true);
  Scene scene;
  for (int i = 0; i < 4; ++i) s.frame(scene);
  {
    test_support::AllocationCounter count;
    EXPECT_TRUE(s.frame(scene));
    EXPECT_EQ(count.count(), 0u);
  }
  // A change paints anew, into the storage the list came back in; the next frame hands it out.
  scene.text = 1;
  EXPECT_FALSE(s.frame(scene));
  EXPECT_TRUE(s.frame(scene));
  // A list the shell keeps is not handed out again.
  EXPECT_TRUE(s.frame(scene, nullptr, false));
  EXPECT_FALSE(s.frame(scene));
  EXPECT_TRUE(s.frame(scene));
}

}  // namespace
}  // namespace tovu_ui
