/*
 * Draws the dialogs that create, rename and delete an instance, and works out their names, titles
 * and texts. The dialog structs keep what the user edits from one pass to the next, while the
 * state of a name is derived from its text again in each pass. That state feeds the hint under the
 * field, the buttons and the final check. A confirmed dialog queues an action and closes its
 * overlay; creating also moves the selection to the name expected for the new instance.
 */
#include "ui/dialogs/instance_dialogs.h"

#include <fmt/format.h>

#include "app/library.h"
#include "format/format.h"
#include "format/text.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/dropdown.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/segmented.h"
#include "tovu_ui/widget/text_input.h"
#include "tovu_ui/widget/tooltip.h"
#include "ui/dialogs/dialog_modal.h"
#include "ui/dialogs/option_text.h"
#include "ui/form.h"

namespace orvik::ui::dialogs {

using gd::GdPlatform;
using tovu_ui::layout::Size;
using tovu_ui::ui::Ui;

// Three outcomes: none for blank text, an error for text that InstanceName refuses, else the name.
// Blank is kept apart from invalid because a new instance may go without a typed name, while a
// rename may not.
NameState name_state(std::string_view text) {
  std::string_view trimmed = format::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return InstanceName::from_str(trimmed);
}

// The view may point into the state, so use it only while the state lives.
std::optional<std::string_view> name_error(const NameState& state) {
  if (!is_invalid(state)) return std::nullopt;
  return std::string_view(state->error());
}

// False for blank text too, so a false answer doesn't mean there is a name to use.
bool is_invalid(const NameState& state) {
  return state && !state->has_value();
}

// Looks up the chosen release, and for macOS before 2.2 also the Windows release of the same
// version. Version 2.1 on macOS can fill both entries; 2.1 on Windows fills the first alone.
// Either stays empty when the catalogue lacks it.
Releases releases(const gd::Catalog& catalog, const NewInstance& dialog) {
  Releases out;
  if (!dialog.version) return out;
  out.entry = catalog.find(*dialog.version, dialog.platform);
  if (dialog.platform == GdPlatform::MacOs && gd::is_before_2_2(*dialog.version)) {
    out.wine_entry = catalog.find(*dialog.version, GdPlatform::Windows);
  }
  return out;
}

// The player's answer counts only under Ask; the other two settings override it.
bool linked_for(NewInstanceSave setting, bool asked) {
  switch (setting) {
    case NewInstanceSave::Link:
      return true;
    case NewInstanceSave::Own:
      return false;
    case NewInstanceSave::Ask:
      return asked;
  }
  return false;
}

// An unchanged name gives none, which keeps the rename button disabled. The state holds trimmed
// text, so " Main " typed over "Main" counts as unchanged.
std::optional<InstanceName> new_name(std::string_view current, const NameState& state) {
  if (!state || !state->has_value() || (*state)->as_str() == current) return std::nullopt;
  return **state;
}

std::string rename_title(std::string_view name) {
  return fmt::format("Rename \"{}\"", name);
}

std::string delete_title(std::string_view name) {
  return fmt::format("Delete \"{}\"?", name);
}

std::string delete_text(const Delete& dialog) {
  // The link is looked at first, since then the instance's folder is itself only a link, whatever
  // its game folder. An empty target means the link couldn't be read, so no folder is named.
  if (dialog.link_target) {
    if (dialog.link_target->empty()) return "Removes only the link.";
    return fmt::format("Removes only the link. Orvik keeps the files in {}.",
                       format::home_relative(*dialog.link_target));
  }
  if (!dialog.game_folder) return "Deletes the game files, mods and save.";
  return fmt::format("Orvik keeps the files in {}.", format::home_relative(*dialog.game_folder));
}

namespace {

void show_mac_hint(const Ui& ui, bool mac, const std::optional<gd::GdVersion>& version) {
  if (!version || !gd::is_before_2_2(*version)) return;
  // Fills the label column, so the hint lands under the fields.
  ui.label("");
  ui.label(mac ? "The macOS build before 2.2 is encrypted, and macOS builds can't run here"
               : "Pre-2.2 plays the Windows build through Proton or Wine")
      .muted();
}

// Asked only where the controller would keep the main save for the build; true when shown.
bool show_save_choice(const Ui& ui, const app::App& app, GdPlatform platform,
                      const std::optional<gd::GdVersion>& version, bool& linked) {
  if (app.settings.new_instance_save != NewInstanceSave::Ask) return false;
  if (!version || !app::can_play_on_main_save(app.play.environment, *version, platform)) {
    return false;
  }
  form::field_label(ui, "Save");
  // Values and labels pair up by position: false is "Per-instance", true is "Main GD save".
  ui.segmented(linked, {false, true}).labels({"Per-instance", "Main GD save"}).name("Save").show();
  return true;
}

void show_release(const Ui& ui, NewInstance& dialog, const gd::Catalog& catalog) {
  form::field_label(ui, "Release");
  // The dropdown below dereferences the version, so an empty one has to leave here.
  if (!dialog.version) {
    ui.label("None in the catalog").muted();
    return;
  }
  // Filled side by side, so that a label and its version share an index.
  std::vector<gd::GdVersion> versions;
  std::vector<std::string> labels;
  for (const gd::CatalogEntry& entry : catalog) {
    if (entry.platform != dialog.platform) continue;
    versions.push_back(entry.version);
    labels.push_back(entry.version.to_string());
  }
  ui.dropdown(*dialog.version, std::move(versions))
      .labels(std::move(labels))
      .name("Release")
      .searchable("Find a version")
      .show();
}

}  // namespace

void show_new_instance(const Ui& ui, bool& open, NewInstance& dialog, const app::App& app,
                       std::vector<app::Action>& actions, std::optional<std::string>& selected) {
  // Shows the name a blank field would lead to. It is worked out before the form, so a release
  // changed in this pass shows its name in the next.
  std::string placeholder = "Name";
  if (dialog.version) {
    if (auto name = app.library.default_name(*dialog.version)) placeholder = name->as_str();
  }
  dialog_modal<NewInstance>(ui, open)
      .with_title("New instance")
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        // These three are filled while the form is drawn and read by the buttons after it.
        bool enter = false;
        bool asked = false;
        NameState state;
        form::show_form(inner, [&](Ui& grid) {
          form::field_label(grid, "Name");
          enter = grid.text_input(dialog.name)
                      .name("Name")
                      .placeholder(placeholder)
                      .width(Size::fraction(1))
                      .submitted();
          // Read after the field is drawn, so the hint and the buttons go by this pass's text.
          state = name_state(dialog.name);
          form::hint_row(grid, name_error(state));

          form::field_label(grid, "Platform");
          // Kept because the segmented control writes straight into the dialog, and a switch shows
          // only by comparing.
          const GdPlatform before = dialog.platform;
          grid.segmented(dialog.platform, {GdPlatform::Windows, GdPlatform::MacOs})
              .labels({"Windows", "macOS"})
              .name("Platform")
              .show();
          // Each platform starts at its newest release, whatever was chosen on the other.
          if (dialog.platform != before) dialog.version = newest(app.catalog, dialog.platform);

          show_release(grid, dialog, app.catalog);
          const bool mac = dialog.platform == GdPlatform::MacOs;
          show_mac_hint(grid, mac, dialog.version);
          asked = show_save_choice(grid, app, dialog.platform, dialog.version, dialog.linked);
        });

        // Looked up after the form, so the buttons match the platform and release just chosen.
        const Releases found = releases(app.catalog, dialog);
        // A blank name passes, as the default name takes its place.
        const bool name_ok = !is_invalid(state);
        std::optional<gd::CatalogEntry> chosen;
        const auto buttons = [&](Ui& row) {
          if (row.button("Cancel").clicked()) row.close_overlay();
          // With a Windows release to offer for an old macOS version, the player chooses between
          // two builds, and Enter takes the Windows one.
          if (found.wine_entry) {
            // Stays disabled when the catalogue has no such macOS release.
            tovu_ui::Response mac =
                row.button("Use the macOS build").enabled(found.entry && name_ok).show();
            row.tooltip_for(mac, "It won't open");
            if (mac.clicked) chosen = found.entry;
            if (row.button("Use the Windows build").primary().enabled(name_ok).clicked() || enter) {
              chosen = found.wine_entry;
            }
          } else if (row.button("Create").primary().enabled(found.entry && name_ok).clicked() ||
                     enter) {
            // Enter gets here even when the button is disabled, so this may copy an empty entry;
            // the check after the buttons stops that.
            chosen = found.entry;
          }
        };
        // Three buttons are wider together than the dialog: they go on over two lines.
        form::button_row(inner, buttons, /*wrap=*/found.wine_entry.has_value());
        // Catches what Enter let through: no release, or an invalid name.
        if (!chosen || !name_ok) return;

        inner.close_overlay();
        std::optional<InstanceName> typed;
        // The state is either blank or valid by now, so having one means having a name.
        if (state) typed = **state;
        if (typed) {
          // Selects by the expected name before the action is carried out, and has to read the
          // typed name before it is moved into the action.
          selected = typed->as_str();
        } else if (auto name = app.library.default_name(chosen->version)) {
          selected = name->as_str();
        } else {
          // No name can be foretold, so nothing stays selected.
          selected.reset();
        }
        actions.push_back(app::Action{app::Action::CreateInstance{
            chosen->version, chosen->platform, std::move(typed),
            // A choice made for a row no longer shown is not the player's.
            linked_for(app.settings.new_instance_save, asked && dialog.linked)}});
      });
}

void show_rename(const Ui& ui, bool& open, Rename& dialog, std::vector<app::Action>& actions) {
  dialog_modal<Rename>(ui, open)
      .with_title(rename_title(dialog.name))
      .with_style(fixed_width(kFormWidth))
      .show([&](Ui& inner) {
        bool enter = false;
        NameState state;
        form::show_form(inner, [&](Ui& grid) {
          form::field_label(grid, "New name");
          enter = grid.text_input(dialog.text)
                      .name("New name")
                      .width(Size::fraction(1))
                      .select_all_on_focus()
                      .submitted();
          state = name_state(dialog.text);
          form::hint_row(grid, name_error(state));
        });
        // None for a blank, invalid or unchanged name.
        const std::optional<InstanceName> to = new_name(dialog.name, state);
        form::button_row(inner, [&](Ui& row) {
          if (row.button("Cancel").clicked()) row.close_overlay();
          // The button is drawn first and Enter is added to its click, so it appears in every
          // pass.
          const bool confirmed =
              row.button("Rename instance").primary().enabled(to.has_value()).clicked() || enter;
          auto from = InstanceName::from_str(dialog.name);
          // Enter passes by the disabled button, so the new name is checked here. The dialog then
          // stays open for another try.
          if (!confirmed || !to || !from) return;
          actions.push_back(app::Action{app::Action::RenameInstance{*from, *to}});
          row.close_overlay();
        });
      });
}

void show_delete(const Ui& ui, bool& open, const Delete& dialog,
                 std::vector<app::Action>& actions) {
  dialog_modal<Delete>(ui, open).with_title(delete_title(dialog.name)).show([&](Ui& inner) {
    inner.label(delete_text(dialog));
    // No Enter path: only the button deletes.
    form::button_row(inner, [&](Ui& row) {
      if (row.button("Cancel").clicked()) row.close_overlay();
      // Also the way out after Cancel, so nothing is queued then.
      if (!row.button("Delete instance").danger().clicked()) return;
      // The dialog keeps the name as text, so it is read back into an InstanceName for the action.
      if (auto name = InstanceName::from_str(dialog.name)) {
        actions.push_back(app::Action{app::Action::DeleteInstance{*name}});
      }
      row.close_overlay();
    });
  });
}

}  // namespace orvik::ui::dialogs
