#pragma once

// The details pane's last block: which mod loader the instance runs and every control that
// changes its mods. It only queues actions or opens the mod picker.

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "instances/instance.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/container.h"
#include "ui/mod_picker.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::details::mods_section {

// A full-width line of the details pane: at least 28 px tall, its items centred 8 apart.
tovu_ui::widget::Container pane_row(const tovu_ui::ui::Ui& ui);

// The title, the loader's state and button, and for Geode the browse and add buttons.
// Returns whether "Browse mods…" was clicked.
bool show_header(const tovu_ui::ui::Ui& ui, Window& window, const instances::Instance& instance);

// The button that offers Echo's DLL build, when there is an offer to show.
struct EchoButton {
  std::string label;
  std::string tooltip;
  bool enabled = false;
};
std::optional<EchoButton> echo_button(const app::App& app, const instances::Instance& instance);

// Echo, then the mods by the kind of setup the game folder has.
void show_body(const tovu_ui::ui::Ui& ui, const app::App& app, const instances::Instance& instance,
               ModPicker& picker, std::vector<app::Action>& actions);

}  // namespace orvik::ui::window::details::mods_section
