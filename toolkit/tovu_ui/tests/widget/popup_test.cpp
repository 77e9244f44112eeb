/*
 * Tests popups that hang from an anchor button or a bare rectangle, frame by frame on a simulated
 * screen. The scene builds an outside button, the anchor and the popup, in that order, and keeps
 * the popup's response and a count of content runs. An anchored popup is toggled by clicks on its
 * anchor and placed from its measured size, which can take a second pass within one frame. Since
 * passes repeat, the tests check that a click or focus change takes effect once, and that closing
 * by key, outside press or lost anchor lasts.
 */
#include "tovu_ui/widget/popup.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/float_screen.h"

namespace tovu_ui::widget::popup {
namespace {

namespace input = tovu_core::input;

using testing::block;
using testing::box;
using testing::clicks;
using testing::FloatScreen;

constexpr Id kAnchor{0xA1}, kContent{0xC0}, kOutside{0x0E};

// An anchor button with a popup holding one block of the given height.
struct AnchoredScene {
  // Low in a window 600 high, so that the default content does not fit below; a zero width leaves
  // the anchor out.
  Rect anchor_at = Rect::from_xywh(100, 500, 80, 20);
  float content_height = 120;
  std::optional<PopupFocus> focus;
  // When null, the popup keeps its open state itself; otherwise the caller's flag is used.
  bool* binding = nullptr;
  Id popup_id;
  Popup::Shown<std::monostate> shown;
  int built = 0;  // passes in which the content ran

  void operator()(Ui& ui) {
    box(ui, kOutside, Rect::from_xywh(600, 20, 50, 50), clicks());
    bool anchor_shown = anchor_at.width() > 0;
    // A blank response keeps the anchor's id, so the popup has the same identity while its anchor
    // is missing.
    Response anchor =
        anchor_shown ? box(ui, kAnchor, anchor_at, clicks()) : Response::blank(kAnchor);
    Popup p = ui.popup(anchor);
    if (focus) p.focus = *focus;
    p.open_binding = binding;
    popup_id = p.id;
    shown = std::move(p).show([&](Ui& inner) {
      ++built;
      block(inner, kContent, 100, content_height, clicks());
    });
  }
};

// Looks in the frame being built, unlike s.node(), which tests use after a frame. Null means that
// this pass did not build the node; the pointer should be read before more nodes are added.
const frame::Node* node_in_pass(FloatScreen& s, Id id) {
  auto& frame = *s.state().frame;
  std::optional<NodeIndex> i = frame.find(id);
  return i ? &frame.nodes[*i] : nullptr;
}

TEST(PopupTest, FirstOpeningMeasuresThenPlacesFlippedAndLimited) {
  FloatScreen s;
  AnchoredScene scene;
  s.frame(0, std::ref(scene));
  s.frame(10, std::ref(scene));
  EXPECT_FALSE(s.built(scene.popup_id)) << "an anchored popup starts closed";

  // The first pass places a 0 x 0 panel below the anchor without a size limit.
  std::vector<std::pair<style::Pin, std::optional<float>>> passes;
  s.click(kAnchor, 20);
  const int before = s.passes_built;
  // The pin and limit are copied in each pass, because the finished frame shows only the last one.
  s.frame(20, [&](Ui& ui) {
    scene(ui);
    const frame::Node* panel = node_in_pass(s, scene.popup_id);
    ASSERT_NE(panel, nullptr);
    passes.push_back({*panel->style->pin, panel->style->max_height});
  });
  ASSERT_EQ(s.passes_built - before, 2) << "the measured size needs a second build";
  EXPECT_EQ(passes[0].first, (style::Pin{style::Anchor::TopLeft, 100, 524}));
  EXPECT_FALSE(passes[0].second);
  // The second places the measured panel above: 68 px below the anchor are too few.
  const Rect panel = *s.rect(scene.popup_id);
  EXPECT_EQ(panel.min.x, 100);
  EXPECT_EQ(panel.max.y, 496);
  EXPECT_EQ(passes[1].second, 488);

  // Taller than the room on either side: limited to it.
  FloatScreen tall;
  AnchoredScene middle;
  middle.anchor_at = Rect::from_xywh(100, 290, 80, 20);
  middle.content_height = 400;
  tall.frame(0, std::ref(middle));
  tall.frame(10, std::ref(middle));
  tall.click(kAnchor, 20);
  tall.frame(20, std::ref(middle));
  const frame::Node& limited = tall.node(middle.popup_id.value);
  EXPECT_EQ(limited.style->max_height, 278);
  EXPECT_LE(tall.rect(middle.popup_id)->height(), 278);
  // The anchor spans 290 to 310. Below, 592 - 314 gives 278, and above, 286 - 8 gives 278 too; on
  // a tie the popup stays below.
  EXPECT_EQ(tall.rect(middle.popup_id)->min.y, 314);
}

// Pins at the frame's root count from the viewport's corner: a viewport away from the window's
// corner moves the popup with its anchor.
TEST(PopupTest, PlacedBesideItsAnchorInAViewportAwayFromTheCorner) {
  for (const Vec2 corner : {Vec2{0, 0}, Vec2{50, 40}}) {
    FloatScreen s;
    s.viewport = Rect::from_xywh(corner.x, corner.y, 800, 600);
    AnchoredScene scene;
    scene.anchor_at = Rect::from_xywh(100, 200, 80, 20);
    s.frame(0, std::ref(scene));
    s.click(kAnchor, 10);
    s.frame(10, std::ref(scene));
    const Rect anchor = *s.rect(kAnchor);
    ASSERT_EQ(anchor.min, (corner + Vec2{100, 200}));
    const std::optional<Rect> panel = s.rect(scene.popup_id);
    ASSERT_TRUE(panel);
    // With the corner at (50, 40) the anchor lands at (150, 200 + 40) with its bottom at 260, so
    // the panel has to start at (150, 264). Leaving the corner out, or adding it twice, fails only
    // in this second round.
    EXPECT_EQ(panel->min, (Vec2{anchor.min.x, anchor.max.y + 4})) << corner.x;
  }
}

TEST(PopupTest, SecondPassRepeatsTheDecision) {
  FloatScreen s;
  AnchoredScene scene;
  s.frame(0, std::ref(scene));
  s.click(kOutside, 10);  // focus to give back later
  s.frame(10, std::ref(scene));
  s.click(kAnchor, 20);
  std::vector<bool> changed;
  s.twice(20, [&](Ui& ui) {
    scene(ui);
    changed.push_back(scene.shown.response.changed);
  });
  // The second pass repeats the first one's answer instead of handling the click again, which
  // would close the popup at once.
  EXPECT_EQ(changed, (std::vector<bool>{true, true}));
  EXPECT_TRUE(s.built(scene.popup_id)) << "toggled once, not back";
  // The focus to give back is stored once; a second entry would mean the later pass had saved it
  // again.
  EXPECT_EQ(s.state().overlays.focus_before.size(), 1u);
  s.frame(30, std::ref(scene));
  EXPECT_FALSE(scene.shown.response.changed);

  // Clicking the anchor again closes it; the press is the anchor's, not an outside one.
  s.click(kAnchor, 40);
  s.frame(40, std::ref(scene));
  // If the press also counted as an outside one, it would close the popup and the click would then
  // open it again.
  EXPECT_FALSE(s.built(scene.popup_id));
  EXPECT_TRUE(scene.shown.response.changed);
  s.click(kAnchor, 50);
  s.frame(50, std::ref(scene));
  EXPECT_TRUE(s.built(scene.popup_id));
}

TEST(PopupTest, OutsidePressesByFocusMode) {
  const struct {
    std::optional<PopupFocus> focus;
    bool stays_open;
  } cases[] = {{PopupFocus::Enter, true}, {PopupFocus::Trap, false}, {PopupFocus::Keep, false}};
  for (const auto& c : cases) {
    FloatScreen s;
    AnchoredScene scene;
    scene.focus = c.focus;
    s.frame(0, std::ref(scene));
    s.frame(10, std::ref(scene));
    s.click(kAnchor, 20);
    s.frame(20, std::ref(scene));
    ASSERT_TRUE(s.built(scene.popup_id));
    // A press inside the panel never closes it.
    s.click(kContent, 30);
    s.frame(30, std::ref(scene));
    EXPECT_TRUE(s.built(scene.popup_id));
    s.click(kOutside, 40);
    s.frame(40, std::ref(scene));
    // Only Enter lets an outside press pass without closing; the mode's number is printed to tell
    // the rounds apart.
    EXPECT_EQ(s.built(scene.popup_id), c.stays_open) << int(*c.focus);
  }
}

TEST(PopupTest, VanishedAnchorClosesNextFrame) {
  FloatScreen s;
  AnchoredScene scene;
  s.frame(0, std::ref(scene));
  s.frame(10, std::ref(scene));
  s.click(kAnchor, 20);
  s.frame(20, std::ref(scene));
  ASSERT_TRUE(s.built(scene.popup_id));
  scene.anchor_at = Rect{};
  s.frame(30, std::ref(scene));  // built once more without its anchor
  // The anchor is back before the next frame, yet the popup still closes: the frame built without
  // it has already settled that.
  scene.anchor_at = Rect::from_xywh(100, 500, 80, 20);
  const int runs = scene.built;
  s.frame(40, std::ref(scene));
  EXPECT_FALSE(s.built(scene.popup_id));
  EXPECT_EQ(scene.built, runs) << "a closed popup runs no content";
}

TEST(PopupTest, OpenBindingLeavesMemoryAlone) {
  FloatScreen s;
  bool open = true;
  AnchoredScene scene;
  scene.binding = &open;
  s.frame(0, std::ref(scene));
  // The flag starts as true, so the popup is open in the first frame without any click on the
  // anchor.
  EXPECT_TRUE(s.built(scene.popup_id));
  s.tap(input::NamedKey::Escape, 10);
  s.frame(10, std::ref(scene));
  EXPECT_FALSE(open);
  // With a bound flag the caller's variable is the only record of the open state, so nothing may
  // be stored under the popup's id.
  EXPECT_EQ(s.state().memory.find<PopupMemory>(state_id(scene.popup_id)), nullptr);
}

TEST(PopupTest, WithoutAnchorOpensAtOnceAndEscapeClosesTheTopmostOnly) {
  FloatScreen s;
  Id ids[2];
  auto scene = [&](Ui& ui) {
    for (int i = 0; i < 2; ++i) {
      // Both popups share one spot, and the one built later is the topmost.
      Popup p = Popup::against_rect(ui, Id{0x500u + i}, Rect::from_xywh(50, 50, 0, 0));
      ids[i] = p.id;
      std::move(p).show([&](Ui& inner) { block(inner, Id{0x600u + i}, 50, 50); });
    }
  };
  s.frame(0, scene);
  EXPECT_TRUE(s.built(ids[0]));
  EXPECT_TRUE(s.built(ids[1]));
  s.tap(input::NamedKey::Escape, 10);
  s.frame(10, scene);
  EXPECT_TRUE(s.built(ids[0]));
  EXPECT_FALSE(s.built(ids[1]));
  s.tap(input::NamedKey::Escape, 20);
  s.frame(20, scene);
  EXPECT_FALSE(s.built(ids[0]));
  s.frame(30, scene);
  // The scene still calls show() in every frame, so opening at once must apply to the first
  // appearance only.
  EXPECT_FALSE(s.built(ids[0])) << "stays closed";
}

}  // namespace
}  // namespace tovu_ui::widget::popup
