#include "ui/window/window.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "app/frame.h"
#include "common/overloaded.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/separator.h"
#include "tovu_ui/widget/split.h"
#include "tovu_ui/widget/state_view.h"
#include "tovu_ui/widget/toast.h"
#include "ui/dialogs/steam_sign_in.h"
#include "ui/window/details.h"
#include "ui/window/dialog_host.h"
#include "ui/window/instance_table.h"
#include "ui/window/log_tab.h"
#include "ui/window/status_bar.h"
#include "ui/window/title_bar.h"
#include "ui/window/toolbar.h"
#include "ui/window/window_icon.h"
#include "update/applications.h"

namespace orvik::ui::window {

namespace {

namespace input = tovu_core::input;
using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::ui::Ui;

// On Linux the window is borderless: the launcher draws the window buttons itself.
constexpr bool kKeepNativeButtons = false;

constexpr input::Modifiers kNoModifiers{};
constexpr input::Modifiers kCommand{false, false, false, true};

// A notice's text with each path that fits a line of the toast joined into one word: the
// lines break between words, never after a slash or a hyphen inside a path. A longer path may
// still break inside, or it would run out of the toast.
std::string paths_kept_whole(std::string_view text) {
  constexpr std::size_t kLongestJoined = 40;
  constexpr std::string_view kWordJoiner = "\u2060";
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    const bool path = (word.starts_with("~/") || word.starts_with('/')) &&
                      word.size() <= kLongestJoined;
    for (std::size_t i = 0; i < word.size(); ++i) {
      out += word[i];
      if (path && (word[i] == '/' || word[i] == '-') && i + 1 < word.size()) out += kWordJoiner;
    }
    if (end < text.size()) out += ' ';
    at = end + 1;
  }
  return out;
}

// Whether the keyboard is in a text field: there F2 and Delete edit the text.
bool typing(const Ui& ui) {
  return tovu_ui::widget::read_state(ui.context, "typing", [](tovu_ui::widget::StateView s) {
    const std::optional<tovu_ui::Id> focused = s.focused();
    const tovu_ui::frame::RetainedFrame* kept = s.previous_frame();
    if (!focused || !kept) return false;
    return std::ranges::find(kept->text_input_ids, *focused) != kept->text_input_ids.end();
  });
}

bool busy(const app::App& app, const instances::Instance& instance) {
  if (app.downloads.current && app.downloads.current->name == instance.name) return true;
  return app.play.game && app.play.game->name == instance.name;
}

}  // namespace

Window::Window(app::App app_in)
    : app(std::move(app_in)),
      title_image(tovu_gfx::Image::from_rgba8(kIconSide, kIconSide, icon_pixels())) {
  if (!app.settings.stay_outside_applications) {
    auto exe = app::executable_path(app.options.update);
    std::optional<std::string> home = update::home_folder();
    // Self-update works from any folder the user can write: asked only where the move helps.
    if (exe && update::move_helps(*exe, home)) {
      const bool downloaded =
          home && !update::outside_applications(*exe, update::downloads_folder(*home));
      dialog = dialogs::Dialog{dialogs::MoveToApplications{.downloaded = downloaded}};
    }
  }
  if (app.settings.default_instance) selected = app.settings.default_instance->as_str();
}

void Window::build(Ui& ui) {
  // The controller's background work: Echo, DepotDownloader, the download, an exited game,
  // Wine, mod installs, the mod state and the update check.
  app::poll_controller(app);
  if (!toolbar::loaded(app, selected)) {
    selected.reset();
    for (const auto& entry : app.library.instances) {
      if (entry.has_value()) {
        selected = entry->name.as_str();
        break;
      }
    }
  }
  actions.clear();
  mod_picker.poll(ui, app.activity, actions);
  if (!dialog) shortcuts(ui);
  if (!update_offered && !dialog) {
    if (const auto* offered = std::get_if<app::Updater::Offered>(&app.updater.state)) {
      update_offered = true;
      dialog = dialogs::Dialog{dialogs::Update{offered->release.version}};
    }
  }
  // Styled in place: a chained style call would move the whole style twice.
  tovu_ui::widget::Container whole = ui.column();
  whole.own_style.width = Size::fraction(1);
  whole.own_style.height = Size::fraction(1);
  std::move(whole).show([&](Ui& column) { layout(column); });
  dialog_host::show(ui, *this);
  dialogs::steam_sign_in::qr_dialog(ui, app, actions);
  dialogs::steam_sign_in::prompt_dialog(ui, app, answer, actions);
  apply(ui);
  if (app.quit_requested()) ui.quit();
}

void Window::shortcuts(const Ui& ui) {
  if (ui.shortcut({kCommand, input::Key::from_char(U'f')})) ui.request_focus(toolbar::kFilterId);
  if (ui.shortcut({kCommand, input::Key::from_char(U'n')})) {
    dialog = dialogs::Dialog::new_instance(app.catalog);
  }
  const instances::Instance* instance = toolbar::loaded(app, selected);
  // F2 and Delete also edit text: in a text field they are the field's.
  if (!instance || busy(app, *instance) || typing(ui)) return;
  if (ui.shortcut({kNoModifiers, input::Key::from_named(input::NamedKey::F2)})) {
    dialog = dialogs::Dialog::rename(*instance);
  } else if (ui.shortcut({kNoModifiers, input::Key::from_named(input::NamedKey::Delete)})) {
    dialog = dialogs::Dialog::delete_(*instance);
  }
}

void Window::layout(const Ui& ui) {
  title_bar::show(ui, *this, kKeepNativeButtons);
  tovu_ui::widget::Container tools = ui.row();
  tools.own_style.width = Size::fraction(1);
  tools.own_style.gap = 4;
  tools.own_style.padding = {6, 8, 6, 8};
  tools.own_style.align_items = Align::Center;
  std::move(tools).show([&](Ui& row) { toolbar::show(row, *this); });
  ui.separator();
  if (!show_log) {
    // The handle's name goes into the room the last pass handed back below: the builder would
    // make a new string of it each pass.
    tovu_ui::widget::Split builder = ui.split_remembered();
    split_name.assign("Resize the table and details");
    builder.handle_name_.swap(split_name);
    tovu_ui::widget::OpenSplit split = std::move(builder).initial(0.5f).min_sizes(300, 360).begin();
    instance_table::show(split.first, *this);
    details::show(split.second(), *this);
    std::move(split).end();
    split_name.swap(split.handle_name);
  } else {
    log_tab::show(ui, app, log_seen);
    log_seen = app.activity.changes;
  }
  ui.separator();
  tovu_ui::widget::Container status = ui.row();
  status.own_style.width = Size::fraction(1);
  status.own_style.min_height = 30;
  status.own_style.gap = 8;
  status.own_style.padding = {3, 10, 3, 10};
  status.own_style.align_items = Align::Center;
  std::move(status).show([&](Ui& row) { status_bar::show(row, *this); });
}

void Window::click(play_button::Click click) {
  std::visit(common::Overloaded{
                 [&](app::Action action) { actions.push_back(std::move(action)); },
                 [&](play_button::OpenWineSetup open) {
                   dialog = dialogs::Dialog{dialogs::WineSetup{std::move(open.name)}};
                 },
                 [&](play_button::OpenSignIn open) {
                   dialog = dialogs::Dialog{dialogs::SteamSignIn{std::move(open.name), {}, {}}};
                 },
             },
             std::move(click));
}

void Window::apply(Ui& ui) {
  if (probe.queued) probe.queued(actions);
  const tovu_ui::Id key = tovu_ui::Id::with(ui.parent_id, "apply actions");
  app::Applied applied =
      app::apply_actions(app, actions, selected, [&] { return ui.once_per_frame(key); });
  for (const app::Notice& notice : applied.toasts) {
    if (probe.toast) probe.toast(notice);
    const std::string shown = paths_kept_whole(notice.text);
    tovu_ui::widget::Toast toast(ui, shown);
    if (notice.failed) std::move(toast).danger();
  }
  if (!applied.withdrawn.empty()) {
    tovu_ui::widget::edit_state(ui.context, "withdrawn notices", [&](tovu_ui::widget::StateEdit s) {
      std::erase_if(s.toasts().entries, [&](const tovu_ui::overlay::ToastEntry& e) {
        // The toast holds the text as shown, paths joined.
        return std::ranges::any_of(applied.withdrawn, [&](const std::string& text) {
          return paths_kept_whole(text) == e.message;
        });
      });
    });
  }
  if (applied.redraw) ui.request_redraw();
}

}  // namespace orvik::ui::window
