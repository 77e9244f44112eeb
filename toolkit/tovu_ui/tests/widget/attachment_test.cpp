#include "tovu_ui/widget/attachment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/icon_widget.h"
#include "tovu_ui/widget/label.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

TEST(Builders, ADroppedLabelShowsOnceAndAReportingFormBuildsOnce) {
  WidgetScreen s;
  bool clicked = true;
  s.frame(0, [&](Ui& ui) {
    ui.label("Hi");
    clicked = ui.button("A").clicked();
    // Moved out of, a builder builds nothing; the one it moved into builds when it goes.
    Label kept = ui.label("moved");
    { Label taken = std::move(kept); }
    // Unbound builders build nothing when dropped.
    Label loose("never");
  });
  EXPECT_FALSE(clicked);
  std::vector<const frame::Node*> nodes = s.nodes();
  ASSERT_EQ(nodes.size(), 4u) << "label, button, its caption, the moved label";
  EXPECT_EQ(nodes[0]->kind.builtin(), style::WidgetKind::Label);
  EXPECT_EQ(nodes[0]->access->role, access::AccessRole::Text);
  EXPECT_EQ(nodes[0]->access->name, "Hi");
  EXPECT_EQ(nodes[1]->kind.builtin(), style::WidgetKind::Button);
  EXPECT_EQ(std::get<frame::content::Text>(nodes[3]->content).text, "moved");
}

TEST(Builders, AssigningOverABoundBuilderBuildsTheOneReplaced) {
  WidgetScreen s;
  s.frame(0, [&](Ui& ui) {
    Label l = ui.label("first");
    l = ui.label("second");
  });
  std::vector<const frame::Node*> nodes = s.nodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(std::get<frame::content::Text>(nodes[0]->content).text, "first");
  EXPECT_EQ(std::get<frame::content::Text>(nodes[1]->content).text, "second");
}

// A label or button handed a string of its own keeps it until it is built, after the string
// given is gone; one handed a view or a C string reads it then. Frame after frame, with texts
// growing past and shrinking below the inline size, the frame's kept storage holds what was given.
TEST(Builders, OwnedAndBorrowedTextsNameAndShowWhatWasGiven) {
  WidgetScreen s;
  for (int frame = 0; frame < 8; ++frame) {
    const std::string text(static_cast<std::size_t>(3 + frame * 11 % 29),
                           static_cast<char>('a' + frame));
    s.frame(frame * 10, [&](Ui& ui) {
      Label kept = ui.label(text + " kept");
      Button button = ui.button(text + "!");
      ui.label(std::string_view(text));
      ui.button(text.c_str());
    });
    std::vector<std::string> names, texts;
    for (const frame::Node* n : s.nodes()) {
      if (n->access->name) names.push_back(*n->access->name);
      if (const auto* t = std::get_if<frame::content::Text>(&n->content)) texts.push_back(t->text);
    }
    std::vector<std::string> want = {text, text, text + "!", text + " kept"};
    std::sort(names.begin(), names.end());
    std::sort(texts.begin(), texts.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want) << "frame " << frame;
    EXPECT_EQ(texts, want) << "frame " << frame;
  }
}

TEST(BuildersDeathTest, ShowingAnUnboundBuilderStops) {
  WidgetScreen s;
  EXPECT_DEATH(s.frame(0, [](Ui&) { Button("A").show(); }),
               "Button::show needs a Ui, use ui.button or ui.add");
  EXPECT_DEATH(s.frame(0, [](Ui&) { (void)Button("A").clicked(); }),
               "Button::show needs a Ui, use ui.button or ui.add");
  Icon dot{std::nullopt, tovu_gfx::Path::rect(Rect::from_xywh(0, 0, 1, 1)),
           Rect::from_xywh(0, 0, 1, 1)};
  EXPECT_DEATH(s.frame(0, [&](Ui&) { IconWidget(dot).show(); }),
               "IconWidget::show needs a Ui, use ui.icon or ui.add");
}

TEST(Builders, IdsComeFromTheCallSiteTheKeyAndTheRepeatCount) {
  WidgetScreen s;
  std::vector<Id> ids;
  Id site{}, scope{};
  s.frame(0, [&](Ui& ui) {
    ids.clear();
    scope = ui.scope;
    const auto here = std::source_location::current();
    site = ui.scope_child_id(here);
    for (const char* caption : {"A", "B", "A"}) ids.push_back(ui.button(caption, here).show().id);
    // An explicit id is kept as it is, repeated or not.
    for (int i = 0; i < 2; ++i) ids.push_back(ui.label("x", here).with_id(Id{77}).commit(ui).id);
    // ui.add: no call site, so the scope mixed with the key.
    ids.push_back(ui.add(Label("added")).id);
    ids.push_back(ui.add(Label("added")).id);
  });
  const Id a = Id::with(site, "A");
  EXPECT_EQ(ids[0], a);
  EXPECT_EQ(ids[1], Id::with(site, "B"));
  EXPECT_EQ(ids[2], repeated_id(a, 1));
  EXPECT_EQ(ids[3], Id{77});
  EXPECT_EQ(ids[4], Id{77});
  EXPECT_EQ(ids[5], Id::with(scope, "added"));
  EXPECT_EQ(ids[6], repeated_id(Id::with(scope, "added"), 1));
}

}  // namespace
}  // namespace tovu_ui::widget
