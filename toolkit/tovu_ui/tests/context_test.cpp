/*
 * Checks how a Context guards and shares its state. Shared reads may nest, while a conflicting
 * access stops the program with a message naming the closure that holds the context. Copied
 * handles refer to one state, whereas a theme is handed out by value. The redraw answer follows
 * running animations and queued actions.
 */
#include "tovu_ui/context.h"

#include <gtest/gtest.h>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui {
namespace {

using std::chrono::milliseconds;

Context make() {
  return Context::with_theme(style::Theme::dark());
}

// Expected when a plain borrow holds the context, as then there is no lender to name. EXPECT_DEATH
// reads it as a regular expression, so its full stops match any character.
constexpr const char* kGeneral =
    "the context is already in use. Do not use a Context or Ui from inside the closure given to "
    "Ui::memory, Ui::with_input, Context::with_text or Context::with_memory: read the value out "
    "first and build widgets after the closure returns";

TEST(SharedState, NestedAccessAsTheBorrowTableSays) {
  Context ctx = make();
  SharedState& s = ctx.shared();
  // A shared read inside a shared lend is granted and counted.
  int seen = s.lend("Ui::with_input", [&](const ContextState&) {
    auto inner = s.borrow();
    (void)ctx.theme();
    // The count is 2: one for the lend and one for inner. The read made by theme() was released
    // when that call returned.
    return static_cast<int>(s.flag());
  });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(s.flag(), 0);
  EXPECT_EQ(s.lender(), std::nullopt);

  ctx.with_memory([](Memory& m) { m.insert(Id{1}, 3); });
  EXPECT_EQ(s.flag(), 0);
  EXPECT_EQ(s.lender(), std::nullopt);
  // An event needs exclusive access, so it would stop the program if the lend above had not been
  // released.
  ctx.event(tovu_core::input::PointerLeft{}, milliseconds(1));  // free again

  // Lends nest: the inner lender is replaced by the outer one again when it returns.
  s.lend("outer", [&](const ContextState&) {
    s.lend("inner", [&](const ContextState&) { EXPECT_EQ(s.lender(), "inner"); });
    EXPECT_EQ(s.lender(), "outer");
  });
}

TEST(SharedStateDeathTest, MisuseStopsWithTheLendersName) {
  Context ctx = make();
  EXPECT_DEATH(ctx.with_memory([&](Memory&) { ctx.event(tovu_core::input::PointerLeft{}, {}); }),
               "used inside the closure given to Context::with_memory, which holds the context");
  EXPECT_DEATH(ctx.shared().lend("Ui::with_input",
                                 [&](const ContextState&) { (void)ctx.begin_pass(FrameInput{}); }),
               "inside the closure given to Ui::with_input");
  EXPECT_DEATH(
      {
        auto held = ctx.shared().borrow_mut();
        (void)ctx.wants_redraw();
      },
      kGeneral);
}

TEST(ContextDeathTest, EndPassNeedsAPass) {
  Context ctx = make();
  EXPECT_DEATH(ctx.end_pass(), "end_pass needs a pass in progress, call begin_pass first");
}

TEST(Context, HandlesShareOneStateAndThemeIsACopy) {
  Context a = make();
  {
    Context b = a;
    EXPECT_EQ(a.holders(), 2u);
    // Written through b and read through a after b is gone: the state lives until its last handle
    // does.
    b.with_memory([](Memory& m) { m.insert(Id{4}, 4); });
  }
  EXPECT_EQ(a.holders(), 1u);
  EXPECT_EQ(a.with_memory([](Memory& m) { return m.remove<int>(Id{4}); }), 4);

  style::Theme copy = a.theme();
  copy.base.opacity = 0.25f;
  copy.tokens.accent = tovu_core::color::Color{0, 0, 0, 0};
  EXPECT_EQ(a.theme().base.opacity, 1);
  EXPECT_NE(a.theme().tokens.accent, copy.tokens.accent);
}

TEST(Context, WantsRedrawAfterRunningAnimationsOnly) {
  Context ctx = make();
  FrameInput in;
  (void)ctx.begin_pass(in);
  // Stands in for a widget in mid-animation. The next pass adds no entry, so the request for
  // frames ends by itself.
  ctx.shared().borrow_mut()->animating.push_back(Id{7});
  ASSERT_TRUE(ctx.end_pass());
  EXPECT_TRUE(ctx.wants_redraw());

  in.time = milliseconds(16);
  (void)ctx.begin_pass(in);
  auto out = ctx.end_pass();
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->redraw_now);
  EXPECT_FALSE(ctx.wants_redraw()) << "a quiet frame";

  // No pass runs here: queueing the action is enough to ask for a frame.
  ctx.request_action(Id{7}, access::actions::Focus{});
  EXPECT_TRUE(ctx.wants_redraw()) << "a queued accessibility action";
}

}  // namespace
}  // namespace tovu_ui
