/*
 * Fills the status bar's row: current activity on one side, a spacer, then the remembered Steam
 * user. Everything is read afresh from the window's app each pass, so no progress is stored here.
 * Clicks that concern the controller are queued in `window.actions`, which `Window::apply` handles
 * later in the same pass; showing or hiding the user name is a plain flag on the window.
 */
#include "ui/window/status_bar.h"

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <string>

#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/progress.h"
#include "tovu_ui/widget/spacer.h"
#include "ui/window/window.h"

namespace orvik::ui::window::status_bar {

namespace {

using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

constexpr std::int32_t kFontSize = 12;

Style busy_row(Style s) {
  s.gap = 8;
  s.align_items = Align::Center;
  return s;
}

void bar(const Ui& ui, std::optional<float> fraction) {
  ui.progress(fraction).style([](Style s) {
    s.width = Size::fixed(160);
    s.height = Size::fixed(6);
    return s;
  });
}

// Shows one thing at a time: a running download hides Wine's progress, and the summary appears
// only when neither is present.
void activity(const Ui& ui, Window& window) {
  app::App& app = window.app;
  if (const auto& download = app.downloads.current) {
    ui.row().style(busy_row).show([&](Ui& row) {
      row.label(fmt::format("Downloading GD {}", download->version)).font_size(kFontSize);
      bar(row, download->progress);
      // The width is fixed and long text is cut, so a changing detail doesn't move the cancel
      // button.
      row.label(download->detail()).muted().font_size(kFontSize).truncate().style([](Style s) {
        s.width = Size::fixed(220);
        return s;
      });
      if (row.button("Cancel download").height(22).clicked()) {
        window.actions.push_back(app::Action{app::Action::CancelDownload{}});
      }
    });
    return;
  }
  if (std::optional<app::WineProgress> progress = app.wine.progress()) {
    ui.row().style(busy_row).show([&](Ui& row) {
      row.label(progress->describe()).font_size(kFontSize);
      // Without a total, or with a total of 0, only the text is shown, which also avoids dividing
      // by zero. With 30 of 120 done the bar gets 0.25.
      if (progress->total && *progress->total != 0) {
        bar(row, static_cast<float>(progress->done) / static_cast<float>(*progress->total));
      }
    });
    return;
  }
  ui.label(summary(app)).muted().font_size(kFontSize);
}

void steam(const Ui& ui, Window& window) {
  const std::optional<std::string>& user = window.app.settings.steam_username;
  if (!user) {
    ui.label("Steam: not signed in")
        .muted()
        .font_size(kFontSize)
        .tooltip_kept("Sign-in prompt will appear when downloading an instance");
    return;
  }
  tovu_ui::widget::Button toggle =
      ui.button(window.show_steam_user ? fmt::format("Steam: {}", *user) : "Steam: signed in")
          .muted()
          .height(22);
  // The tooltip complements the label: while the label hides the name, the tooltip carries it.
  toggle.attachment.tooltip = window.show_steam_user ? std::string("Click to hide")
                                                     : fmt::format("{} - click to show", *user);
  if (toggle.clicked()) window.show_steam_user = !window.show_steam_user;
  if (ui.button("Sign out").muted().height(22).clicked()) {
    window.actions.push_back(app::Action{app::Action::SignOutOfSteam{}});
  }
}

}  // namespace

void show(const Ui& ui, Window& window) {
  activity(ui, window);
  ui.spacer();
  steam(ui, window);
}

std::string summary(const app::App& app) {
  std::size_t loaded = 0;
  // Entries without a value aren't counted: three entries with one empty give "2 instances".
  for (const auto& entry : app.library.instances) loaded += entry.has_value() ? 1 : 0;
  // Written without the formatter, which costs more than the rest of the status bar's text.
  std::string text =
      loaded == 1 ? std::string("1 instance") : std::to_string(loaded) + " instances";
  if (app.play.game) text += fmt::format(" - Playing {}", app.play.game->name);
  return text;
}

}  // namespace orvik::ui::window::status_bar
