#pragma once

// The Add existing dialog: the installs the controller found, each with its Add button, and
// any other folder, typed or picked, recognised while the user types.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "instances/install_search.h"
#include "tovu_ui/ui/ui.h"
#include "ui/dialogs/dialog.h"

namespace orvik::ui::dialogs::add_existing {

// The typed folder: trimmed; "~" and what follows it (leading slashes dropped) under the home
// folder when one is known; none for an empty text.
std::optional<std::filesystem::path> parse_folder(std::string_view text,
                                                  const std::optional<std::filesystem::path>& home);

struct Recognition {
  std::string status;
  bool recognized = false;
};
// What the controller's look at the folder found, as the status line words it; "GD folder"
// without a look.
Recognition describe(const app::FolderLook* look);

// Collects a finished folder pick into the field ("~/" for folders under the home folder).
void take_pick(AddExisting& dialog);

void show_found(const tovu_ui::ui::Ui& ui, std::size_t index, const instances::FoundInstall& found,
                std::vector<app::Action>& actions);
// The typed folder is handed to `recognition`, which tells its build once it has looked.
void show_other_folder(const tovu_ui::ui::Ui& ui, AddExisting& dialog, const app::App& app,
                       app::InstallRecognition& recognition, std::vector<app::Action>& actions);
// The whole modal.
void show(const tovu_ui::ui::Ui& ui, bool& open, AddExisting& dialog, const app::App& app,
          app::InstallRecognition& recognition, std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs::add_existing
