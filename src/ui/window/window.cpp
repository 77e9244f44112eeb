#include "ui/window/window.h"

#include <algorithm>
#include <utility>

#include "app/frame.h"
#include "common/overloaded.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/toast.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/steam_sign_in.h"

namespace orvik::ui::window {

namespace {

constexpr std::uint32_t kIconSide = 64;

bool is_loaded(const app::App& app, const std::string& name) {
  return std::ranges::any_of(app.library.instances, [&](const auto& entry) {
    return entry.has_value() && entry->name.as_str() == name;
  });
}

}  // namespace

Window::Window(app::App app_in)
    : app(std::move(app_in)),
      title_image(tovu_gfx::Image::from_rgba8(
          kIconSide, kIconSide, std::vector<std::uint8_t>(kIconSide * kIconSide * 4, 0))) {
  if (app.settings.default_instance) selected = app.settings.default_instance->as_str();
}

void Window::build(tovu_ui::ui::Ui& ui) {
  app::poll_controller(app);
  if (!selected || !is_loaded(app, *selected)) {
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
  ui.column().show([](tovu_ui::ui::Ui&) {});
  dialogs::show(ui, *this);
  dialogs::steam_sign_in::qr_dialog(ui, app, actions);
  dialogs::steam_sign_in::prompt_dialog(ui, app, answer, actions);
  apply(ui);
  if (app.quit_requested()) ui.quit();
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

void Window::apply(tovu_ui::ui::Ui& ui) {
  const tovu_ui::Id key = tovu_ui::Id::with(ui.parent_id, "apply");
  app::Applied applied =
      app::apply_actions(app, actions, selected, [&] { return ui.once_per_frame(key); });
  for (const app::Notice& notice : applied.toasts) {
    tovu_ui::widget::toast::Toast toast(ui, notice.text);
    if (notice.failed) std::move(toast).danger();
  }
  if (applied.redraw) ui.request_redraw();
}

}  // namespace orvik::ui::window
