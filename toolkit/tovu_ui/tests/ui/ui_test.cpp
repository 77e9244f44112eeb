#include "tovu_ui/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <source_location>

#include "test_support/alloc_counter.h"
#include "tovu_ui/context_state.h"
#include "ui_harness.h"

namespace tovu_ui::ui {
namespace {

using namespace testing;  // NOLINT

TEST(Ui, RepeatsOfOneCallSiteGetCountedIdsAndScopesChangeIdsOnly) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    auto at_one_site = [](const Ui& u) { return u.node(); };
    std::vector<Id> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(at_one_site(ui).id);
    EXPECT_EQ(ids[1], repeated_id(ids[0], 1));
    EXPECT_EQ(ids[2], repeated_id(ids[0], 2));

    Ui scoped = ui.with_scope(Id{42});
    NodeBuilder a = at_one_site(scoped);
    EXPECT_NE(a.id, ids[0]);
    EXPECT_EQ(a.ui.parent, ui.parent);
    EXPECT_EQ(a.ui.parent_id, ui.parent_id);
  });
  // Outside a pass the plain call-site id comes back.
  Ui loose = Ui::root(s.ctx);
  EXPECT_EQ(loose.implicit_id(Id{9}), Id{9});
}

TEST(Ui, AClosedContainerCanNoLongerAddButOuterAndFloatingUisCan) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    auto [r, column] = node(ui, 1).begin();
    node(column, 2).show();
    Ui floating = column.at_root();
    auto [p, popup] = node(floating, 4).begin();
    node(popup, 5).show();
    node(floating, 6).show();
    node(column, 7).show();  // floating roots leave the column open
    node(ui, 3).show();      // the outer Ui while the column's Ui is still held
  });
  EXPECT_EQ(s.retained().tree.floating_roots, (std::vector<frame::FloatingRoot>{{3, 1}, {5, 1}}));
  EXPECT_EQ(*s.node(7).parent, 1u);

  EXPECT_DEATH(s.frame(10,
                       [&](Ui& ui) {
                         auto [r1, first] = node(ui, 1).begin();
                         auto [r2, second] = node(ui, 2).begin();
                         node(second, 3).show();
                         node(first, 4).show();
                       }),
               "this Ui can no longer add widgets: its container was closed");
}

TEST(Ui, PerFrameAnswers) {
  Screen s;
  std::vector<bool> once;
  std::vector<OpenFlags> flags;
  bool discard = true;
  s.frame(0, [&](Ui& ui) {
    once.push_back(ui.once_per_frame(Id{1}));
    once.push_back(ui.once_per_frame(Id{1}));
    flags.push_back(ui.track_open(Id{2}, true));
    flags.push_back(ui.track_open(Id{2}, true));
    if (std::exchange(discard, false)) ui.request_discard();
  });
  EXPECT_EQ(once, (std::vector<bool>{true, false, false, false})) << "the repeat included";
  EXPECT_TRUE(flags[0].opened && flags[0].changed_this_frame);
  EXPECT_TRUE(!flags[1].opened && flags[1].changed_this_frame);
  EXPECT_TRUE(!flags[2].opened && flags[2].changed_this_frame) << "the repeated pass";
  once.clear();
  flags.clear();
  s.frame(10, [&](Ui& ui) {
    once.push_back(ui.once_per_frame(Id{1}));
    flags.push_back(ui.track_open(Id{2}, false));
  });
  EXPECT_EQ(once, std::vector<bool>{true});
  EXPECT_TRUE(flags[0].closed && flags[0].changed_this_frame);
}

TEST(Ui, KeysAndShortcuts) {
  Screen s;
  s.key(input::NamedKey::Tab, 0);
  s.key(input::NamedKey::Escape, 0);
  // The shell reports the Control key as command; a shortcut written with Ctrl means it.
  input::Modifiers ctrl;
  ctrl.ctrl = true;
  input::Modifiers control_key;
  control_key.cmd = true;
  s.event(input::KeyDown{control_key, input::Key::from_char(U's'), false, {}}, 0);
  s.frame(5, [&](Ui& ui) {
    EXPECT_FALSE(ui.key_pressed(input::NamedKey::Tab)) << "Tab moved the focus";
    EXPECT_TRUE(ui.key_pressed(input::NamedKey::Escape)) << "no overlay took it";
    EXPECT_FALSE(ui.key_pressed(input::NamedKey::Enter));
    interaction::Shortcut save{ctrl, input::Key::from_char(U's')};
    EXPECT_TRUE(ui.shortcut(save));
    EXPECT_FALSE(ui.shortcut(save)) << "once per key and frame";
  });
}

TEST(Ui, WindowRequestsAreQueuedOnce) {
  Screen s;
  s.window.maximized = true;
  FrameOutput out = s.frame(0, [&](Ui& ui) {
    ui.drag_window();
    ui.drag_window();
    ui.toggle_maximized();
    ui.toggle_maximized();
    ui.set_minimized(true);
    ui.set_minimized(false);
    ui.set_minimized(true);
  });
  using K = WindowRequest::Kind;
  EXPECT_EQ(
      out.window_requests,
      (std::vector<WindowRequest>{
          {K::StartDrag, 0}, {K::SetMaximized, 0}, {K::SetMinimized, 1}, {K::SetMinimized, 0}}));
}

TEST(Ui, AvailableRectAndRedrawDeadlines) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(10, 10, 100, 50)}};
  std::vector<Rect> seen;
  auto build = [&](Ui& ui) {
    auto [r, inner] = node(ui, 1).begin();
    seen.push_back(inner.available_rect());
  };
  s.frame(0, build);
  s.frame(10, build);
  EXPECT_EQ(seen,
            (std::vector<Rect>{Rect::from_xywh(0, 0, 800, 600), Rect::from_xywh(10, 10, 100, 50)}));

  FrameOutput out = s.frame(1000, [](Ui& ui) {
    ui.request_redraw_after(milliseconds(300));
    ui.request_redraw_after(milliseconds(200));
    ui.request_redraw_after(milliseconds(400));
  });
  EXPECT_EQ(out.wake_after, milliseconds(200));
  // A delay past the end of the clock waits as long as it can instead of stopping.
  out = s.frame(2000, [](Ui& ui) { ui.request_redraw_after(Duration::max()); });
  EXPECT_EQ(out.wake_after, Duration::max() - milliseconds(2000));
}

TEST(Ui, RequestedActionsReachTheirNodeForOneFrame) {
  Screen s;
  s.frame(0, [&](Ui& ui) { node(ui, 1, clicks()).show(); });
  s.ctx.request_action(Id{1}, access::actions::SetText{"abc"});
  s.ctx.request_action(Id{1}, access::actions::Toggle{});
  Response r;
  s.frame(10, [&](Ui& ui) {
    r = node(ui, 1, clicks()).show();
    EXPECT_TRUE(ui.action_requested(Id{1}, access::actions::SetText{"abc"}));
    EXPECT_FALSE(ui.action_requested(Id{1}, access::actions::SetText{"ab"}));
    EXPECT_FALSE(ui.action_requested(Id{2}, access::actions::Toggle{}));
    EXPECT_TRUE(ui.is_clicked(Id{1}));
  });
  EXPECT_TRUE(r.clicked) << "a toggle request clicks";
  s.frame(20, [&](Ui& ui) { EXPECT_FALSE(ui.action_requested(Id{1}, access::actions::Toggle{})); });
}

TEST(Ui, AnimateSettlesWithoutAskingForFrames) {
  Screen s;
  style::Transition t;
  t.duration = milliseconds(100);
  float v = 0;
  FrameOutput out = s.frame(0, [&](Ui& ui) { v = ui.animate(Id{1}, t, 10); });
  EXPECT_EQ(v, 10);
  EXPECT_FALSE(out.redraw_now);
  out = s.frame(10, [&](Ui& ui) { v = ui.animate(Id{1}, t, 20); });
  EXPECT_EQ(v, 10) << "a new target starts from the current value";
  EXPECT_TRUE(out.redraw_now);
  out = s.frame(200, [&](Ui& ui) { v = ui.animate(Id{1}, t, 20); });
  EXPECT_EQ(v, 20);
  EXPECT_FALSE(out.redraw_now);
  // A target that is not a number leaves the value resting instead of restarting every frame.
  out = s.frame(210, [&](Ui& ui) { v = ui.animate(Id{1}, t, std::nanf("")); });
  EXPECT_EQ(v, 20);
  EXPECT_FALSE(out.redraw_now);
}

TEST(UiOverlays, RegisterDismissAndMeasure) {
  Screen s;
  s.layout->rects = {{7, Rect::from_xywh(0, 0, 120, 80)}};
  overlay::OverlayRecord a{std::nullopt, std::nullopt, Id{7}, false, true, true};
  overlay::OverlayRecord b{std::nullopt, std::nullopt, Id{8}, true, false, true};
  std::vector<Vec2> sizes;
  FrameOutput out = s.frame(0, [&](Ui& ui) {
    ui.register_overlay(a);
    ui.register_overlay(b);
    overlay::OverlayRecord again = a;
    again.modal = true;
    ui.register_overlay(again);
    const auto& records = ui.context.shared().borrow()->overlays.records;
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, Id{7});
    EXPECT_TRUE(records[0].modal);
    node(ui.at_root(), 7).show();
    sizes.push_back(ui.previous_overlay_size(Id{7}));
  });
  EXPECT_EQ(out.passes, 2);
  EXPECT_EQ(sizes, (std::vector<Vec2>{{0, 0}, {120, 80}}));

  s.state().overlays.dismissed = {Id{7}, Id{8}, Id{7}};
  s.frame(10, [&](Ui& ui) {
    EXPECT_TRUE(ui.take_overlay_dismissed(Id{7}));
    EXPECT_FALSE(ui.take_overlay_dismissed(Id{7}));
  });
}

TEST(UiOverlays, CloseOverlayClosesTheInnermostAroundTheUi) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    overlay::OverlayRecord menu{std::nullopt, std::nullopt, Id{10}, false, true, true};
    overlay::OverlayRecord submenu{std::nullopt, Id{10}, Id{20}, false, true, true};
    ui.register_overlay(menu);
    ui.register_overlay(submenu);
    auto [r, panel] = node(ui.at_root(), 10).begin();
    auto [r2, row] = node(panel, 11).begin();
    row.close_overlay();
    ui.close_overlay();  // nothing registered around the root
    // Read while building: the end of the frame empties the list.
    EXPECT_EQ(ui.context.shared().borrow()->overlays.dismissed, (std::vector<Id>{Id{10}, Id{20}}));
  });
}

TEST(UiOverlays, FocusReturnsOnlyWhenItWasStillInsideTheOverlay) {
  struct Case {
    const char* what;
    std::uint64_t focused_at_close;  // 0: nothing focused
    bool pending_request;
    std::optional<Id> want;
  };
  const Case cases[] = {
      {"focus inside the overlay", 11, false, Id{1}},
      {"focus moved outside", 2, false, std::nullopt},
      {"nothing focused", 0, false, Id{1}},
      {"a request is pending", 11, true, Id{99}},
  };
  for (const Case& c : cases) {
    Screen s;
    auto build = [&](Ui& ui) {
      node(ui, 1, clicks()).show();
      node(ui, 2, clicks()).show();
      auto [r, panel] = node(ui.at_root(), 10).begin();
      node(panel, 11, clicks()).show();
    };
    s.frame(0, build);
    s.state().interaction.focus.focused = Id{1};
    s.frame(10, [&](Ui& ui) {
      ui.remember_focus_before(Id{10});
      build(ui);
    });
    if (c.focused_at_close) {
      s.state().interaction.focus.focused = Id{c.focused_at_close};
    } else {
      s.state().interaction.focus.focused.reset();
    }
    std::optional<interaction::FocusRequest> request;
    s.frame(20, [&](Ui& ui) {
      if (c.pending_request) ui.request_focus(Id{99});
      ui.restore_focus_after(Id{10});
      request = ui.context.shared().borrow()->interaction.focus.request;
      build(ui);
    });
    std::optional<Id> asked;
    if (request) asked = request->id;
    EXPECT_EQ(asked, c.want) << c.what;
  }
}

TEST(UiOverlays, FocusIntoPrefersTheInitialFocus) {
  Screen s;
  std::optional<interaction::FocusRequest> request;
  s.frame(0, [&](Ui& ui) {
    node(ui, 1, clicks()).show();
    auto [r, panel] = node(ui.at_root(), 10).begin();
    node(panel, 11, clicks()).show();
    NodeBuilder preferred = node(panel, 12, clicks());
    preferred.initial_focus = true;
    std::move(preferred).show();
    ui.focus_into(2);
    request = ui.context.shared().borrow()->interaction.focus.request;
  });
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, Id{12});
  EXPECT_EQ(s.state().interaction.focus.focused, Id{12});
}

TEST(UiOverlays, AnchorsAreDescribedAndMarked) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    node(ui, 1).show();
    ui.describe_anchor(Id{1}, "first");
    ui.describe_anchor(Id{1}, "second");
    ui.mark_context_menu_target(Id{1});
    ui.mark_context_menu_target(Id{1});
    ui.mark_expandable(Id{1}, true);
    ui.describe_anchor(Id{5}, "nobody");
  });
  const access::AccessNode& a = *s.node(1).access;
  EXPECT_EQ(a.description, "second");
  EXPECT_EQ(a.expanded, std::optional<bool>(true));
  EXPECT_EQ(a.actions,
            (std::vector<access::Action>{access::actions::ShowContextMenu{},
                                         access::actions::Expand{}, access::actions::Collapse{}}));
}

// A description is written into the room its node's place had last pass: once warm, describing
// an anchor allocates nothing while its text fits that room.
TEST(UiOverlays, AWarmDescriptionTakesBackItsRoom) {
  Screen s;
  // Never longer than the first, and a short one in between keeps the room it was handed.
  const std::string longest = "Starts the game with the mods of this instance";
  const std::string texts[] = {longest, longest, "Short",
                               "Opens the instance folder in the file manager"};
  std::optional<std::size_t> allocations;
  for (int frame = 0; frame < 8; ++frame) {
    const std::string& text = texts[frame < 2 ? frame : 2 + frame % 2];
    s.frame(frame * 10, [&](Ui& ui) {
      node(ui, 1).show();
      node(ui, 2).show();
      test_support::AllocationCounter counter;
      ui.describe_anchor(Id{2}, text);
      if (frame >= 2) allocations = std::max(allocations.value_or(0), counter.count());
    });
    EXPECT_EQ(s.node(2).access->description, text) << frame;
    EXPECT_FALSE(s.node(1).access->description) << frame;
  }
  ASSERT_TRUE(allocations);
  EXPECT_EQ(*allocations, 0u);
}

TEST(Ui, RememberedCallSiteIdsAgreeWithThePlainDerivation) {
  Screen s;
  const Ui root = Ui::root(s.ctx);
  const std::source_location sites[] = {std::source_location::current(),
                                        std::source_location::current()};
  using Site = std::source_location;
  const Site same_line[] = {Site::current(), Site::current()};  // one line, two columns
  const auto ask = [&](const Ui& from) {
    std::mt19937_64 rng(3);
    // Far more scopes than remembered answers, so slots are taken over and asked for again.
    for (int i = 0; i < 20000; ++i) {
      const Id scope{rng() % 5000};
      const std::source_location& loc = rng() % 2 ? sites[rng() % 2] : same_line[rng() % 2];
      ASSERT_EQ(from.with_scope(scope).scope_child_id(loc),
                IdScope::child(scope, CallSite::from(loc)))
          << i;
    }
  };
  ask(root);  // outside a pass
  s.frame(1, [&](Ui& in_pass) { ask(in_pass); });
  // The window's memory replaced between passes: the next pass asks the new one's table.
  s.ctx.shared().borrow_mut()->memory = Memory();
  s.frame(2, [&](Ui& in_pass) { ask(in_pass); });
}

// Two call sites at one line and column of two files (defined at the end of this file, where
// the files are named).
std::array<std::source_location, 2> sites_in_two_files();

// A frame asks again what the last one asked, in the same order, and a remembered answer is
// replayed: one ask swapped for a site apart in one part only (its file, line or column) must
// not take the answer of the site it replaced.
TEST(Ui, ReplayedCallSitesApartInOnePartKeepTheirOwnIds) {
  using Site = std::source_location;
  const Site one_line[] = {Site::current(), Site::current()};
  const Site two_lines[] = {Site::current(),  // and the next line, at the same column
                            Site::current()};
  const std::array<Site, 2> two_files = sites_in_two_files();
  ASSERT_EQ(two_lines[0].column(), two_lines[1].column());
  ASSERT_EQ(two_files[0].line(), two_files[1].line());
  ASSERT_EQ(two_files[0].column(), two_files[1].column());
  const Site around = Site::current();
  std::mt19937 rng(5);
  for (const Site* pair : {one_line, two_lines, two_files.data()}) {
    // A context of its own, whose remembered answers follow `around` with the pair's site asked
    // first: the next frame's ask is checked against that one before anything else.
    Screen s;
    const Ui root = Ui::root(s.ctx);
    for (int frame = 0; frame < 40; ++frame) {
      const Site& middle = pair[rng() % 2];
      for (const Site* loc : {&around, &middle, &around}) {
        const Id scope{77};
        ASSERT_EQ(root.with_scope(scope).scope_child_id(*loc),
                  IdScope::child(scope, CallSite::from(*loc)))
            << frame;
      }
    }
  }
}

}  // namespace
}  // namespace tovu_ui::ui

// Last in the file: the lines below are numbered as if in other files.
namespace tovu_ui::ui {
namespace {
std::array<std::source_location, 2> sites_in_two_files() {
#line 900 "call_site_a.cpp"
  const std::source_location a = std::source_location::current();
#line 900 "call_site_b.cpp"
  const std::source_location b = std::source_location::current();
  return {a, b};
}
}  // namespace
}  // namespace tovu_ui::ui
