/*
 * Checks the read and edit views over a context's state without running a frame. Both wrap the
 * same state object, so a change made directly to it shows in the next question asked of a view.
 */
#include "tovu_ui/widget/state_view.h"

#include <gtest/gtest.h>

namespace tovu_ui::widget {
namespace {

using tovu_core::input::NamedKey;

TEST(StateViewTest, ClaimsEachKeyOnce) {
  ContextState state(style::Theme::dark());
  const StateEdit edit(state);
  const Key down = Key::from_named(NamedKey::ArrowDown);
  edit.claim_key(down);
  edit.claim_key(Key::from_named(NamedKey::ArrowUp));
  // A repeated claim must leave the list at two entries.
  edit.claim_key(down);
  EXPECT_EQ(state.interaction.claimed_keys.size(), 2u);
}

TEST(StateViewTest, TouchLeavesNoHover) {
  ContextState state(style::Theme::dark());
  state.interaction.hovered = Id{7};
  const StateView view(state);
  EXPECT_TRUE(view.mouse_over(Id{7}));
  EXPECT_FALSE(view.mouse_over(Id{8}));
  EXPECT_EQ(view.mouse_hovered(), Id{7});
  // The hovered id is still set; touch mode alone hides it from the mouse questions.
  state.interaction.touch_mode = true;
  EXPECT_FALSE(view.mouse_over(Id{7}));
  EXPECT_EQ(view.mouse_hovered(), std::nullopt);
}

TEST(StateViewTest, BeforeTheFirstFrameNothingIsKnown) {
  // A new state has no frame, so the answers must be null or empty instead of failing.
  const ContextState state(style::Theme::dark());
  const StateView view(state);
  EXPECT_EQ(view.previous_frame(), nullptr);
  EXPECT_EQ(view.previous_rect(Id{1}), std::nullopt);
  EXPECT_EQ(view.building(), nullptr);
  EXPECT_TRUE(view.actions_for(Id{1}).empty());
  EXPECT_EQ(view.pressed(), std::nullopt);
}

}  // namespace
}  // namespace tovu_ui::widget
