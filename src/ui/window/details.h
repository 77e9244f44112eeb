#pragma once

// The right pane: the selected instance, its files, save and mods.

#include <string>
#include <string_view>

#include "app/app.h"
#include "instances/instance.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::details {

// Room for the texts the pane writes every frame, kept by the window from frame to frame.
struct Texts {
  std::string save;         // the Save field
  std::string save_folder;  // the save's folder, before it is shortened
  std::string folder;       // the Folder field
};

void show(const tovu_ui::ui::Ui& ui, Window& window);

// "- Windows", "- macOS - Default": the platform and the default mark.
std::string_view facts(const app::App& app, const instances::Instance& instance);
// The game save's folder as the Save field shows it, shortened inside Proton prefixes and
// Steam's library.
std::string save_location(std::string_view short_path);
// The Save field: where the game keeps the instance's save now, and which save that is.
std::string save_text(const app::App& app, const instances::Instance& instance);
// "Installed", "Downloading" …: the Files field.
std::string_view files_text(const app::App& app, const instances::Instance& instance);

}  // namespace orvik::ui::window::details
