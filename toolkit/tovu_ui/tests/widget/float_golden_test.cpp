// The floating widgets drawn whole in the dark theme and compared with stored PNGs (see
// golden_frame.h for what a mismatch leaves in the build folder).
#include <gtest/gtest.h>

#include "../golden_frame.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/menu.h"
#include "tovu_ui/widget/menu_item.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/toast.h"

namespace tovu_ui::widget {
namespace {

using namespace std::chrono_literals;
using tovu_core::geom::Vec2;
using tovu_core::input::Key;
using tovu_core::input::Modifiers;
using ui::Ui;

// Builds the scene over several frames, the last one late enough for every entrance to end.
FrameOutput settled(Context& ctx, Vec2 size, const std::function<void(Ui&)>& build) {
  // The build closure runs in all four frames, so anything it does once per call has to be guarded
  // by the caller. Only the output of the frame at 3000 ms is returned and compared.
  for (auto t : {0ms, 16ms, 32ms}) tovu_ui::testing::draw_frame(ctx, size, 1, build, t);
  return tovu_ui::testing::draw_frame(ctx, size, 1, build, 3000ms);
}

// One menu holds a row of each sort, so a single picture covers shortcuts, a check mark, both
// radio states and a submenu row.
TEST(FloatGolden, MenuWithMarksShortcutsAndSubmenu) {
  Context ctx = Context::with_theme(style::Theme::dark());
  bool wrap = true;
  // Matches the second radio item, so "Dark" is drawn chosen and "Light" is not.
  int theme = 1;
  const Modifiers ctrl{false, true, false, false}, ctrl_shift{true, true, false, false};
  FrameOutput out = settled(ctx, {260, 210}, [&](Ui& ui) {
    // The anchor rectangle has no size, which hangs the menu from the point (10, 6).
    Menu m = Menu::against_rect(ui, Id{0x3E}, Rect::from_xywh(10, 6, 0, 0));
    std::move(m).show([&](Ui& items) {
      items.menu_item("Open").shortcut(ctrl, Key::from_char(U'o')).show();
      items.menu_item("Save as").shortcut(ctrl_shift, Key::from_char(U's')).show();
      items.menu_item("Word wrap").checked(wrap).show();
      items.menu_item("Light").radio(theme == 0, [&] { theme = 0; }).show();
      items.menu_item("Dark").radio(theme == 1, [&] { theme = 1; }).show();
      items.menu_item("Recent").submenu([](Ui& sub) { sub.menu_item("a.txt").show(); }).show();
    });
  });
  tovu_ui::testing::expect_golden("menu_marks_shortcuts_submenu", out.display_list, {260, 210}, 1);
}

TEST(FloatGolden, DialogOverItsScrim) {
  Context ctx = Context::with_theme(style::Theme::dark());
  bool open = true;
  FrameOutput out = settled(ctx, {320, 200}, [&](Ui& ui) {
    // Built outside the dialog, this label gives the scrim something to cover.
    ui.label("Instances");
    ui.modal(open).with_title("Remove instance").show([](Ui& panel) {
      panel.label("Its saves stay in the backup folder.");
      panel.button("Remove").danger().show();
    });
  });
  tovu_ui::testing::expect_golden("dialog_over_scrim", out.display_list, {320, 200}, 1);
}

TEST(FloatGolden, ToastStackWithADangerToast) {
  Context ctx = Context::with_theme(style::Theme::dark());
  bool pushed = false;
  FrameOutput out = settled(ctx, {360, 160}, [&](Ui& ui) {
    // Toasts are added on the first build only; without this guard every later frame would push
    // three more. The picture therefore relies on toasts outliving the frame that pushed them.
    if (pushed) return;
    pushed = true;
    Toast(ui, "Instance copied");
    Toast(ui, "The download failed").danger();
    Toast(ui, "Mod removed").action("Undo", [] {});
  });
  tovu_ui::testing::expect_golden("toast_stack_danger", out.display_list, {360, 160}, 1);
}

}  // namespace
}  // namespace tovu_ui::widget
