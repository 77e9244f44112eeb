// Once warm, a frame of each widget allocates nothing: a frame is built, laid out and painted
// without a call to the global allocator. What the caller hands in (a list of choices) is
// made before the frame, as a screen keeps it, and the drawn list goes back to the context as
// the shell hands it back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support/alloc_counter.h"
#include "tovu_ui/tests/widget/float_screen.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/collapsing.h"
#include "tovu_ui/widget/dropdown.h"
#include "tovu_ui/widget/menu.h"
#include "tovu_ui/widget/menu_item.h"
#include "tovu_ui/widget/segmented.h"
#include "tovu_ui/widget/selection_handle.h"
#include "tovu_ui/widget/toggle.h"

namespace tovu_ui::widget {
namespace {

using testing::box;
using testing::clicks;
using testing::FloatScreen;
using ui::Ui;

constexpr Id kMore{0x40};

struct Inputs {
  bool on = true;
  int segment = 1;
  std::string version = "2.2";
  std::vector<int> segments;
  std::vector<std::string> versions;

  void refill() {
    segments = {0, 1, 2};
    versions = {"2.2", "2.1", "1.9"};
  }
};

TEST(WarmWidgets, AWarmFrameOfEachWidgetAllocatesNothing) {
  struct Case {
    const char* what;
    std::function<void(Ui&, Inputs&)> build;
    bool open_menu = false;
  };
  const Case cases[] = {
      {"button", [](Ui& ui, Inputs&) { ui.button("Play").show(); }},
      {"toggle", [](Ui& ui, Inputs& in) { ui.toggle(in.on, "Load this mod").show(); }},
      {"segmented",
       [](Ui& ui, Inputs& in) { ui.segmented(in.segment, std::move(in.segments)).show(); }},
      {"closed dropdown",
       [](Ui& ui, Inputs& in) {
         ui.dropdown(in.version, std::move(in.versions)).name("Version").show();
       }},
      {"chevron", [](Ui& ui, Inputs&) { show_chevron(ui, 1); }},
      {"selection handles",
       [](Ui& ui, Inputs&) {
         SelectionHandles::for_field(Id{9}).show(ui, Rect::from_xywh(100, 100, 60, 0), 2,
                                                 ui.viewport());
       }},
      {"menu items",
       [](Ui& ui, Inputs&) {
         const Response more = box(ui, kMore, Rect::from_xywh(100, 100, 80, 20), clicks());
         ui.menu(more).show([](Ui& panel) {
           panel.menu_item("Open folder").show();
           panel.menu_item("Rename").show();
         });
       },
       true},
  };
  for (const Case& c : cases) {
    FloatScreen s;
    Inputs in;
    auto build = [&](Ui& ui) { c.build(ui, in); };
    int ms = 0;
    auto frame = [&] {
      in.refill();
      ms += 16;
      s.ctx.recycle(std::move(s.frame(ms, build).display_list));
    };
    frame();
    if (c.open_menu) {
      s.click(kMore, ms);
      frame();
      ASSERT_GT(s.retained().tree.nodes.size(), 3u) << c.what;
    }
    for (int i = 0; i < 6; ++i) frame();
    in.refill();
    ms += 16;
    std::size_t made = 0;
    {
      test_support::AllocationCounter count;
      FrameOutput out = s.frame(ms, build);
      made = count.count();
      s.ctx.recycle(std::move(out.display_list));
    }
    EXPECT_EQ(made, 0u) << c.what;
  }
}

}  // namespace
}  // namespace tovu_ui::widget
