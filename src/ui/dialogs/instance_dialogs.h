#pragma once

// The dialogs that manage the instance list: New instance, Rename and Delete.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "gd/catalog.h"
#include "gd/catalog_entry.h"
#include "instance_name.h"
#include "settings.h"
#include "tovu_ui/ui/ui.h"
#include "ui/dialogs/dialog.h"

namespace orvik::ui::dialogs {

// A typed name: none while the trimmed text is empty, else the name or why it isn't one.
using NameState = std::optional<std::expected<InstanceName, std::string>>;

NameState name_state(std::string_view text);
// The validation message of an invalid name, for the hint under the field.
std::optional<std::string_view> name_error(const NameState& state);
bool is_invalid(const NameState& state);

// The releases New instance can create: the chosen version on the chosen platform, and for a
// macOS build before 2.2 (which won't open) the Windows build of the same version.
struct Releases {
  std::optional<gd::CatalogEntry> entry;
  std::optional<gd::CatalogEntry> wine_entry;
};
Releases releases(const gd::Catalog& catalog, const NewInstance& dialog);

// The save choice a new instance gets from the setting; only `Ask` leaves it to the dialog.
bool linked_for(NewInstanceSave setting, bool asked);

// The name Rename would give: a valid name other than the current one, byte for byte.
std::optional<InstanceName> new_name(std::string_view current, const NameState& state);

std::string rename_title(std::string_view name);
std::string delete_title(std::string_view name);
// What deleting takes away, or the outside folder it keeps.
std::string delete_text(const Delete& dialog);

void show_new_instance(const tovu_ui::ui::Ui& ui, bool& open, NewInstance& dialog,
                       const app::App& app, std::vector<app::Action>& actions,
                       std::optional<std::string>& selected);
void show_rename(const tovu_ui::ui::Ui& ui, bool& open, Rename& dialog,
                 std::vector<app::Action>& actions);
void show_delete(const tovu_ui::ui::Ui& ui, bool& open, const Delete& dialog,
                 std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs
