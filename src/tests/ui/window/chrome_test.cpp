// The title bar, toolbar, status bar and log tab, headless.
#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <string>
#include <variant>

#include "build_paths.h"
#include "../../../../toolkit/tovu_ui/tests/golden_frame.h"
#include "../../../tests/depot/depot_stand_in.h"
#include "../support/focus_rings.h"
#include "../support/window_harness.h"
#include "main_screen_fixture.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_ui/widget/attachment.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/virtual_list.h"
#include "ui/window/log_tab.h"
#include "ui/window/status_bar.h"
#include "ui/window/title_bar.h"
#include "ui/window/toolbar.h"

namespace orvik::ui::testing {
namespace {

using app::test::make_instance;
using tovu_gfx::DrawCmd;
using tovu_ui::WindowRequest;

// True when the open dialog is of type D. The first half guards the second: with no dialog open
// there is no value to look at.
template <class D>
bool shows(WindowHarness& h) {
  return h.window().dialog && std::holds_alternative<D>(h.window().dialog->value);
}

// True when the frame asked the shell for exactly this kind and value. For the maximise request 1
// turns it on and 0 turns it off, so asking for the wrong direction doesn't count.
bool asked(const FrameRecord& f, WindowRequest::Kind kind, std::uint8_t value) {
  return std::ranges::find(f.output.window_requests, WindowRequest{kind, value}) !=
         f.output.window_requests.end();
}

// [SECTION] title bar

TEST(TitleBar, DrawsItsOwnButtonsAtTheRightEnd) {
  WindowHarness h;
  h.frame();
  h.frame();
  for (const char* name : {"Minimize", "Maximize", "Close"}) {
    std::optional<NamedRect> button = h.find(name);
    ASSERT_TRUE(button) << name;
    EXPECT_EQ(button->rect.width(), 46) << name;
    EXPECT_EQ(button->rect.height(), 34) << name;
    EXPECT_EQ(button->rect.min.y, 0) << name;
  }
  // Counting from the right edge at 46 each, Close covers 1054 to 1100 and Maximize 1008 to 1054,
  // with no gap between them.
  EXPECT_EQ(h.find("Close")->rect.max.x, 1100);
  EXPECT_EQ(h.find("Maximize")->rect.max.x, h.find("Close")->rect.min.x);
  EXPECT_EQ(h.find("Orvik")->rect.min.x, 10);
  EXPECT_FALSE(h.find("Restore"));

  // Stands in for the shell's report; the next frame's input carries it to the title bar. The old
  // caption has to go as well as the new one appear.
  h.window_state.maximized = true;
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Restore"));
  EXPECT_FALSE(h.find("Maximize"));
}

TEST(TitleBar, ButtonsMinimiseMaximiseAndQuit) {
  WindowHarness h;
  h.frame();
  ASSERT_TRUE(h.click("Minimize"));
  EXPECT_TRUE(asked(h.last(), WindowRequest::Kind::SetMinimized, 1));
  EXPECT_FALSE(h.last().output.quit);
  ASSERT_TRUE(h.click("Maximize"));
  EXPECT_TRUE(asked(h.last(), WindowRequest::Kind::SetMaximized, 1));
  // The request alone changes nothing here, because the harness doesn't carry it out. The test
  // sets the state itself before it looks for Restore.
  h.window_state.maximized = true;
  h.frame();
  ASSERT_TRUE(h.click("Restore"));
  EXPECT_TRUE(asked(h.last(), WindowRequest::Kind::SetMaximized, 0));
  ASSERT_TRUE(h.click("Close"));
  // Closing is reported through the output's quit flag and not as a window request.
  EXPECT_TRUE(h.last().output.quit);
}

// Tab reaches the window buttons, Close among them, so each shows the buttons' ring while it
// holds the focus, and only then.
TEST(TitleBar, TabFocusShowsTheButtonsRing) {
  WindowHarness h;
  h.frame();
  h.frame();
  // In byte order, because tab_through_rings() sorts what it returns. A button that never showed
  // its ring would be missing from the result and fail the comparison.
  const std::vector<std::string> names{"Close", "Maximize", "Minimize"};
  EXPECT_EQ(tab_through_rings(h, names), names);
}

TEST(TitleBar, DoubleClickTogglesMaximisedAndADragMovesTheWindow) {
  WindowHarness h;
  h.window_state.maximized = true;
  h.frame();
  h.frame();
  // The centre of the title text, away from the three window buttons.
  const Vec2 at = h.find("orvik launcher | version 0.1.1")->rect.center();
  // click_at() lets no extra time pass, unlike click(), so the pause is added here. The two clicks
  // that follow are then one 16 ms frame apart and count as a double click.
  h.advance(std::chrono::milliseconds(600));
  h.click_at(at);
  h.click_at(at);
  EXPECT_TRUE(asked(h.last(), WindowRequest::Kind::SetMaximized, 0));

  // Sets the coming press apart from the double click, so that it starts a drag and isn't taken
  // for another click of the series.
  h.advance(std::chrono::milliseconds(600));
  h.move(at);
  h.press(at);
  // The press gets a frame to itself and the button is never released, so the move in the next
  // frame happens with it held down.
  h.frame();
  h.move({at.x + 40, at.y + 5});
  h.frame();
  // Only the kind is compared; the value of a drag request doesn't matter here.
  EXPECT_TRUE(std::ranges::any_of(h.last().output.window_requests, [](const WindowRequest& r) {
    return r.kind == WindowRequest::Kind::StartDrag;
  }));
}

// Calls the drawing function with a made-up response, so states that are awkward to reach with a
// pointer, such as pressed with the pointer gone, can be set directly.
TEST(TitleBar, CloseButtonIsRedWithAWhiteCrossOnlyWhileHovered) {
  struct Case {
    const char* what;
    bool hovered, pressed;
    // Empty when no fill may be drawn behind the cross.
    std::optional<tovu_core::color::Color> background;
    tovu_core::color::Color cross;
  };
  const auto red = tovu_core::color::Color::from_rgba8(196, 43, 28, 255);
  // The same colour as the theme's text: 228, 228, 231 is #E4E4E7.
  const auto light = tovu_core::color::Color::from_rgba8(228, 228, 231, 255);
  const auto white = tovu_core::color::Color::rgb(1, 1, 1);
  // The fill shows while the button is hovered or pressed, but the cross turns white on hover
  // alone; the last row, pressed without hover, tells the two rules apart.
  const Case cases[] = {
      {"at rest", false, false, std::nullopt, light},
      {"hovered", true, false, red, white},
      {"pressed and hovered", true, true, red, white},
      {"pressed, pointer gone", false, true, red, light},
  };
  icons::Outlines kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tovu_gfx::Canvas canvas(1);
    tovu_ui::Response response;
    response.hovered = c.hovered;
    response.pressed = c.pressed;
    window::title_bar::window_button(canvas, kept, icons::Icon::Close, red, red,
                                     tovu_core::geom::Rect::from_xywh(0, 0, 46, 34), response);
    std::vector<DrawCmd> cmds = canvas.commands();
    ASSERT_FALSE(cmds.empty());
    // Index of the first command of the cross. It moves to 1 when there is a fill, which has to
    // come first so that the cross is drawn over it.
    std::size_t icon_from = 0;
    if (c.background) {
      const auto& fill = std::get<tovu_gfx::cmd::Fill>(cmds.front());
      EXPECT_EQ(fill.paint, tovu_gfx::Paint::solid(*c.background));
      EXPECT_EQ(fill.shape, tovu_gfx::Shape{tovu_core::geom::Rect::from_xywh(0, 0, 46, 34)});
      icon_from = 1;
    }
    // Without this, a button that drew no cross would pass, since the loop below would have
    // nothing to check.
    ASSERT_GT(cmds.size(), icon_from);
    for (std::size_t i = icon_from; i < cmds.size(); ++i) {
      // std::get throws on any other kind of command, so this also checks that after the fill
      // there are only strokes. At rest it means that no fill was drawn at all.
      const auto& stroke = std::get<tovu_gfx::cmd::Stroke>(cmds[i]);
      EXPECT_EQ(stroke.paint, tovu_gfx::Paint::solid(c.cross));
    }
  }
}

// [SECTION] toolbar

TEST(Toolbar, DividerIsOnePixelThroughTheMiddle) {
  tovu_gfx::Canvas canvas(1);
  window::toolbar::divider(canvas, 9, 18);
  ASSERT_EQ(canvas.commands().size(), 1u);
  const auto& fill = std::get<tovu_gfx::cmd::Fill>(canvas.commands()[0]);
  // In a width of 9 the line takes x 4 to 5, which leaves 4 on either side.
  EXPECT_EQ(fill.shape, tovu_gfx::Shape{tovu_core::geom::Rect::from_xywh(4, 0, 1, 18)});
  EXPECT_EQ(fill.paint,
            tovu_gfx::Paint::solid(tovu_core::color::Color::from_rgba8(49, 49, 54, 255)));

  tovu_gfx::Canvas unknown(1);
  // With no size there is nothing to draw, not even a line of zero height.
  window::toolbar::divider(unknown, 0, 0);
  EXPECT_TRUE(unknown.commands().empty());
}

TEST(Toolbar, ButtonsOpenTheirDialogsReplacingAnyOpen) {
  WindowHarness h;
  make_instance(h.env, "a", "2.2");
  h.frame();
  h.frame();
  // An open dialog's scrim takes the pointer: the rename opens in the frame of the click, so
  // the click still reaches the button laid out without it.
  ASSERT_TRUE(h.find("New instance"));
  const Vec2 at = h.find("New instance")->rect.center();
  h.window().dialog = dialogs::Dialog{dialogs::Rename{"a", "a b"}};
  h.advance(std::chrono::milliseconds(600));
  h.click_at(at);
  ASSERT_TRUE(shows<dialogs::NewInstance>(h));
  // The name is empty and not the "a b" typed into the rename, so the new dialog took nothing over
  // from the one it replaced.
  EXPECT_EQ(std::get<dialogs::NewInstance>(h.window().dialog->value).name, "");

  // Drops the dialog directly and builds two frames, so the next click meets a layout without the
  // scrim.
  auto close = [&] {
    h.window().dialog.reset();
    h.frame();
    h.frame();
  };
  close();
  ASSERT_TRUE(h.click("Settings"));
  EXPECT_TRUE(shows<dialogs::Settings>(h));
  close();
  ASSERT_TRUE(h.click("Add existing"));
  ASSERT_TRUE(shows<dialogs::AddExisting>(h));
  EXPECT_EQ(std::get<dialogs::AddExisting>(h.window().dialog->value).folder, "");
}

// If both passes acted on the click, the second would undo the first and the switch would seem
// dead. Three clicks in a row check both directions.
TEST(Toolbar, LogSwitchFlipsOncePerClickThoughTheFrameBuildsTwice) {
  WindowHarness h;
  h.frame();
  h.frame();
  for (bool expect : {true, false, true}) {
    const Vec2 at = h.find("App log")->rect.center();
    h.advance(std::chrono::milliseconds(600));
    // The events are sent one by one because click_at() would build an ordinary frame itself; here
    // the frame that receives them has to be the doubled one.
    h.move(at);
    h.press(at);
    h.release(at);
    // An empty list still forces two passes, since frame_twice() pads it to two. The size of 2
    // proves that both were built, without which the check below would show nothing.
    ASSERT_EQ(h.frame_twice({}).queued.size(), 2u);
    EXPECT_EQ(h.window().show_log, expect);
    h.frame();
  }
}

// [SECTION] status bar

TEST(StatusBar, SummaryCountsLoadedInstancesAndTheGamePlayed) {
  struct Case {
    std::vector<std::string> instances;
    bool broken;
    const char* playing;
    const char* expect;
  };
  // The third case adds a folder "c" whose instance.txt can't be read as an instance: three
  // folders, but two are counted. The second checks the singular.
  const Case cases[] = {
      {{}, false, nullptr, "0 instances"},
      {{"a"}, false, nullptr, "1 instance"},
      {{"a", "b"}, true, nullptr, "2 instances"},
      {{"a", "b"}, false, "b", "2 instances - Playing b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    WindowHarness h;
    // The files have to be there before the first frame, which starts the controller.
    for (const std::string& n : c.instances) make_instance(h.env, n, "2.2");
    if (c.broken) {
      orvik::testing::write_text(h.env.data() / "instances" / "c" / "instance.txt", "nonsense");
    }
    h.frame();
    // Comes after the first frame and before the last two, so that the status bar is built again
    // with the game recorded.
    if (c.playing) app::test::record_game(h.app(), c.playing);
    h.frame();
    h.frame();
    EXPECT_EQ(window::status_bar::summary(h.app()), c.expect);
    // The line above checks the text the function makes, this one that the window really shows it.
    EXPECT_TRUE(h.find(c.expect));
  }
}

TEST(StatusBar, RevealsTheSteamUserAndSignsOut) {
  WindowHarness h;
  // Has to be set before the first frame, which writes the settings file.
  h.settings.steam_username = "ana";
  h.frame();
  h.frame();
  EXPECT_FALSE(h.find("Steam: not signed in"));
  ASSERT_TRUE(h.click("Steam: signed in"));
  h.frame();
  ASSERT_TRUE(h.click("Steam: ana"));
  h.frame();
  ASSERT_TRUE(h.find("Steam: signed in"));

  ASSERT_TRUE(h.click("Sign out"));
  EXPECT_EQ(h.actions().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::Action::SignOutOfSteam>(h.actions().at(0).value));
  EXPECT_EQ(h.toasts(), std::vector<std::string>{"Signed out"});
  // Reads the settings file back from the data folder, so signing out has to reach the disk and
  // not just the running program.
  EXPECT_EQ(Settings::load(h.env.data()).steam_username, std::nullopt);
  h.frame();
  EXPECT_TRUE(h.find("Steam: not signed in"));
  EXPECT_FALSE(h.find("Sign out"));
}

// Every frame is built twice, the click's among them. A button's id mixes its caption, so a
// switch whose caption changes with the click is a new button in the second pass and never
// meets the press again; a user named "signed in" keeps the caption, and the id, the same.
TEST(StatusBar, TheSteamUserSwitchFlipsOnceInAFrameBuiltTwice) {
  for (const char* user : {"ana", "signed in"}) {
    SCOPED_TRACE(user);
    WindowHarness h;
    h.twice = true;
    h.settings.steam_username = user;
    h.frame();
    // For the user "signed in" this is the same text as the hidden caption, so the find checks
    // hold either way and only show_steam_user tells whether the switch flipped.
    const std::string shown = fmt::format("Steam: {}", user);
    ASSERT_TRUE(h.click("Steam: signed in"));
    // Flipping in both passes would take it from false to true and back to false.
    EXPECT_TRUE(h.window().show_steam_user);
    EXPECT_TRUE(h.find(shown));
    ASSERT_TRUE(h.click(shown));
    EXPECT_FALSE(h.window().show_steam_user);
    EXPECT_TRUE(h.find("Steam: signed in"));
  }
}

TEST(StatusBar, ARunningDownloadShowsItsFileAndCancels) {
  WindowHarness h;
  std::filesystem::create_directories(h.env.scratch());
  // A script that prints one progress line and then waits at `read`, so the download is still
  // running when the test looks at it and cancels it.
  const std::filesystem::path program = orvik::testing::write_depot_stand_in(
      h.env.scratch(), "echo ' 45.67% GeometryDash.exe'\nread a\n");
  h.env.options.find_depot = [program](const std::filesystem::path&) {
    return std::optional(program);
  };
  make_instance(h.env, "Mine", "2.2074");
  h.settings.steam_username = "ana";
  h.frame();
  ASSERT_FALSE(h.app().start_download(app::test::name("Mine"), std::nullopt));
  // The 45.67 printed by the script is shown rounded to a whole percent, 46. The output arrives
  // from another process, so frames are built until the text appears.
  ASSERT_TRUE(h.frames_until([&] { return h.find("46%  GeometryDash.exe").has_value(); }));
  EXPECT_TRUE(h.find("Downloading GD 2.2074"));
  EXPECT_FALSE(h.find("1 instance")) << "the download takes the summary's place";

  ASSERT_TRUE(h.click("Cancel download"));
  ASSERT_EQ(h.actions().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::Action::CancelDownload>(h.actions().at(0).value));
  // Cancelling takes effect some time after the click, so this waits for the download to go.
  ASSERT_TRUE(h.frames_until([&] { return !h.app().downloads.current; }));
  // frames_until() tests its condition after building, so the last frame may have been drawn while
  // the download still stood; one more shows the summary again.
  h.frame();
  EXPECT_TRUE(h.find("1 instance"));
}

// [SECTION] log tab

bool visible(WindowHarness& h, const std::string& line) {
  // Finding the line isn't enough, as a row can be laid out beyond the edge of the view. It must
  // lie wholly between y 80 and 700 of the 720 high window; a line that isn't found counts as not
  // visible.
  std::optional<NamedRect> r = h.find(line);
  return r && r->rect.min.y >= 80 && r->rect.max.y <= 700;
}

TEST(LogTab, EmptyLogSaysSo) {
  WindowHarness h;
  h.frame();
  // Takes out whatever was logged while the controller started; app() exists by now because of the
  // frame above.
  h.app().activity.log.clear();
  h.window().show_log = true;
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Empty."));
}

TEST(LogTab, ScrollsToNewLinesAndKeepsTheUsersPlaceOtherwise) {
  WindowHarness h;
  h.frame();
  // At 18 a row, the height the reference list below uses, this comes to 3600, several times the
  // window, so the first and last lines can't be in view together.
  for (int i = 0; i < 200; ++i) h.app().activity.push_log(fmt::format("line {}", i));
  ASSERT_TRUE(h.click("App log"));
  h.frame();
  h.frame();
  EXPECT_TRUE(visible(h, "line 199"));
  EXPECT_FALSE(visible(h, "line 0"));

  // The user scrolls to the top.
  const Vec2 middle{550, 400};
  h.move(middle);
  // Far more than the height of the log, so the list stops at its top wherever it was.
  h.event(tovu_core::input::Scroll{tovu_core::input::ScrollUnit::Pixels, {0, 100000}, middle});
  h.frame();
  h.frame();
  ASSERT_TRUE(visible(h, "line 0"));

  // Away and back with nothing new: still at the top.
  ASSERT_TRUE(h.click("App log"));
  // The click before closed the tab and this one opens it again. Opening must neither lose the
  // place nor jump to the end, as it did the first time when there were unseen lines.
  ASSERT_TRUE(h.click("App log"));
  h.frame();
  h.frame();
  EXPECT_TRUE(visible(h, "line 0"));

  // A new line while the tab is open brings it into view.
  h.app().activity.push_log("the newest");
  h.frame();
  h.frame();
  EXPECT_TRUE(visible(h, "the newest"));
}

// The whole window against a golden image.
std::string window_golden(const WindowHarness& h, const std::string& name) {
  // Gives an empty string when the image matches, which is what the callers expect. The size is
  // written out and has to agree with the harness's default of 1100 by 720.
  return tovu_gfx::testing::check_golden(
      std::filesystem::path(ORVIK_TEST_DATA) / "golden", name,
      tovu_ui::testing::render_display_list(h.last().output.display_list, {1100, 720}));
}

TEST(LogTab, ALineWiderThanTheTabStaysOnItsRowAndScrollsSideways) {
  WindowHarness h;
  h.frame();
  h.app().activity.log.clear();
  const std::string long_line =
      "Couldn't download Steam for Windows: http status: 503 from "
      "https://cdn.example.net/client/installer/SteamSetup.exe after the Wine folder "
      "~/.local/share/orvik/wine was made, so the next setup carries on from it";
  for (int i = 0; i < 6; ++i) {
    h.app().activity.push_log(i == 3 ? long_line : fmt::format("line {}", i));
  }
  h.window().show_log = true;
  h.frame();
  h.frame();
  std::optional<NamedRect> line = h.find(long_line);
  ASSERT_TRUE(line);
  EXPECT_LE(line->rect.height(), 18.0f) << "the line wraps";
  EXPECT_GT(line->rect.width(), 1100.0f) << "the row was fitted to the view";
  // The following row starts no higher than where the long one ends.
  EXPECT_GE(h.find("line 4")->rect.min.y, line->rect.max.y);
  EXPECT_EQ(window_golden(h, "log-long-line"), "");

  const Vec2 middle{550, 200};
  h.move(middle);
  h.event(tovu_core::input::Scroll{tovu_core::input::ScrollUnit::Pixels, {-300, 0}, middle});
  h.frame();
  h.frame();
  // `line` holds the rectangle from before the scroll, so the difference is exactly the distance
  // scrolled.
  EXPECT_FLOAT_EQ(h.find(long_line)->rect.min.x, line->rect.min.x - 300);
  // The short line moves by the same 300: the rows scroll together, not just the one that is too
  // wide.
  EXPECT_FLOAT_EQ(h.find("line 4")->rect.min.x, line->rect.min.x - 300);
  EXPECT_EQ(window_golden(h, "log-long-line-scrolled"), "");
}

// The log tab as it was built with a label a line: what the tab must draw.
void widget_log_tab(const tovu_ui::ui::Ui& ui, const app::App& app, std::uint64_t seen) {
  using tovu_ui::layout::Size;
  using tovu_ui::style::Style;
  const app::Activity& activity = app.activity;
  ui.column()
      .style([](Style s) {
        s.width = Size::fraction(1);
        s.height = Size::fraction(1);
        s.gap = 8;
        s.padding = {10, 14, 10, 14};
        s.background = tovu_gfx::Paint::solid(tovu_core::color::Color::from_rgba8(20, 20, 22, 255));
        return s;
      })
      .show([&](tovu_ui::ui::Ui& column) {
        // The list and the scroll request below must use the same id, or the request wouldn't
        // reach this list.
        const tovu_ui::Id list_id = tovu_ui::Id::with(column.parent_id, "log");
        tovu_ui::widget::VirtualList list =
            column.virtual_list(activity.log.size()).id(list_id).row_height(18).name("App log");
        // A count other than the one last seen means new lines, and the view goes to the last row;
        // otherwise it stays put. The index is size() - 1, so this needs a log that isn't empty.
        if (activity.changes != seen) {
          tovu_ui::widget::virtual_list::request_row(column, list_id, activity.log.size() - 1);
        }
        // Sideways scrolling is what lets a long line keep to its one row.
        list.area.axes_ = tovu_ui::widget::ScrollAxes::Both;
        list.area.own_style.width = Size::fraction(1);
        list.area.own_style.height = Size::fraction(1);
        std::move(list).show([&](const tovu_ui::ui::Ui& row, std::uint64_t index) {
          row.label(activity.log[index]).font_size(12).style([](Style s) {
            s.font_family.emplace(tovu_text::collection::GenericFamily::Monospace);
            return s;
          });
        });
      });
}

TEST(LogTab, LinesDrawnAsLabelsDrewThem) {
  WindowHarness h;
  h.frame();
  app::App& app = h.app();
  app.activity.log.clear();
  for (int i = 0; i < 120; ++i) {
    // The first test wins where both hold: 31 leaves 3 by 7 and 1 by 5 and gets the wide text. The
    // mix covers lines wider than the view, letters beyond ASCII and plain ones.
    app.activity.push_log(i % 7 == 3   ? fmt::format("{} {}", i, std::string(150, 'w'))
                          : i % 5 == 1 ? fmt::format("Übergröße {} \u2014 done", i)
                                       : fmt::format("line {}", i));
  }
  app.activity.push_log("line 118");  // the same text twice in view
  app.activity.push_log("");
  // 0 differs from the current count, so both versions scroll to the end; the current count leaves
  // them at the top. That compares both ends of the log.
  for (const std::uint64_t seen : {std::uint64_t{0}, app.activity.changes}) {
    std::vector<std::string> our_texts;
    std::vector<std::string> widget_texts;
    const std::vector<std::uint32_t> ours = draw_pixels(
        [&](tovu_ui::ui::Ui& ui) { window::log_tab::show(ui, app, seen); }, 700, 300, &our_texts);
    const std::vector<std::uint32_t> widgets = draw_pixels(
        [&](tovu_ui::ui::Ui& ui) { widget_log_tab(ui, app, seen); }, 700, 300, &widget_texts);
    // Compared inside EXPECT_TRUE so that a mismatch prints the seen value and not the pixels.
    EXPECT_TRUE(ours == widgets) << "seen " << seen;
    // Named as the label widget names them, for the accessibility tree: the list item itself,
    // where the label was a text inside it.
    auto unroled = [](std::vector<std::string> texts) {
      // Removes the first word and its space, where the two versions differ by design. Without a
      // space find() gives npos, npos + 1 wraps to 0 and nothing is removed.
      for (std::string& t : texts) t.erase(0, t.find(' ') + 1);
      return texts;
    };
    EXPECT_EQ(unroled(our_texts), unroled(widget_texts)) << "seen " << seen;
    // Two empty lists would be equal too. A height of 300 has room for some 15 rows of 18, so more
    // than 10 is a fair floor.
    EXPECT_GT(our_texts.size(), 10u);
    // Two blank pictures would match as well, so at least 1001 pixels have to differ from the one
    // in the corner.
    EXPECT_GT(std::ranges::count_if(ours, [&](std::uint32_t p) { return p != ours[0]; }), 1000);
  }
}

}  // namespace
}  // namespace orvik::ui::testing
