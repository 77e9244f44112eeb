#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/launcher_lock.h"
#include "app/launcher_start.h"
#include "app/show_request.h"
#include "net/libraries.h"
#include "platform/fatal.h"
#include "tovu/app.h"
#include "ui/theme.h"
#include "ui/window/layout_dump.h"
#include "ui/window/title_bar.h"
#include "ui/window/window.h"
#include "ui/window/window_icon.h"

int main() {
  orvik::net::init_libraries();
  // Before anything reads or writes the data folder: a second copy leaves it untouched, and
  // with it what a running copy's update has beside the program (the controller clears what
  // an earlier update left once the lock is held). Without the lock the window says why, and
  // start-up clears nothing another copy may use.
  orvik::app::LauncherStart start = orvik::app::start_launcher();
  if (start.lock.already_running()) {
    // The running one shows its window instead: starting again is how a user asks for it.
    orvik::app::ask_to_show(*start.data_dir);
    return 0;
  }

  tovu::App toolkit;
  toolkit.config.title = orvik::ui::window::title_bar::kTitle;
  toolkit.config = std::move(toolkit.config).with_app_id("orvik");
  toolkit = std::move(toolkit).icon(orvik::ui::window::icon_pixels(), orvik::ui::window::kIconSide,
                                    orvik::ui::window::kIconSide);
  // Linux: no system frame; the launcher draws its own title bar, buttons and resize border.
  toolkit.config.native_title_bar = false;
  toolkit.config.keep_native_buttons = false;
  toolkit.config.size = {1100, 720};
  toolkit.resize_border = 6.0f;
  toolkit = std::move(toolkit).with_theme(orvik::ui::theme::orvik_theme());

  std::unique_ptr<orvik::app::ShowRequests> show_requests;
  if (start.lock.state == orvik::app::LauncherLock::State::Held) {
    show_requests = orvik::app::ShowRequests::listen(
        *start.data_dir, [wake = toolkit.wake_handle] { (void)wake.show_window(); });
  }

  orvik::app::App controller([wake = toolkit.wake_handle] { (void)wake.wake(); },
                             std::move(start.options));
  auto window = std::make_shared<orvik::ui::window::Window>(std::move(controller));
  std::optional<orvik::ui::window::layout_dump::Writer> dump =
      orvik::ui::window::layout_dump::Writer::from_env();

  auto ran = std::move(toolkit).run_ui([window, dump](tovu_ui::ui::Ui& ui) mutable {
    if (dump) dump->pass(ui);
    window->build(ui);
  });
  if (!ran) {
    // A refusal of the system, not a fault: said, and the program ends as any other would.
    std::fprintf(stderr, "failed to open window: %s\n", ran.error().message().c_str());
    return 1;
  }
  return 0;
}
