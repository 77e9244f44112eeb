/*
 * Draws the dialog for adding installs that already exist, and queues an AddExisting action for
 * each one the user confirms. In every pass show() first collects a finished folder pick, then
 * draws the found installs, then the field for another folder. Typing and picking both write the
 * same text, which is parsed anew in each pass and handed to the recognition. Its latest look
 * decides the status line and whether the folder can be added.
 */
#include "ui/dialogs/add_existing.h"

#include <fmt/format.h>

#include "format/format.h"
#include "format/text.h"
#include "instances/existing_install.h"
#include "platform/paths.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/separator.h"
#include "tovu_ui/widget/text_input.h"
#include "ui/dialogs/dialog_modal.h"
#include "ui/form.h"

namespace orvik::ui::dialogs::add_existing {

namespace fs = std::filesystem;
using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

namespace {

// A row style: the gap, and items centred across.
auto centered(float gap) {
  return [gap](Style s) {
    s.gap = gap;
    s.align_items = Align::Center;
    return s;
  };
}

}  // namespace

std::optional<fs::path> parse_folder(std::string_view text, const std::optional<fs::path>& home) {
  std::string_view trimmed = format::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  // Without a known home folder the "~" stays as typed.
  if (trimmed.starts_with('~') && home) {
    // A leading slash would make the rest an absolute path, and joining that to home drops home:
    // "/home/u" / "/Games" is "/Games". Without the slash it gives "/home/u/Games".
    std::string_view rest = trimmed.substr(1);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return rest.empty() ? *home : *home / rest;
  }
  return fs::path(trimmed);
}

// Only a look that succeeded sets the flag that lets the folder be added; a failed one shows its
// error instead.
Recognition describe(const app::FolderLook* look) {
  if (!look) return {"GD folder", false};
  if (!look->result) return {format::capitalized(look->result.error().message()), false};
  return {fmt::format("Geometry Dash {}", look->result->version), true};
}

void take_pick(AddExisting& dialog) {
  if (!dialog.picker) return;
  // The result has three layers: none at all while the pick still runs, then an error or an
  // outcome, and in the outcome a folder or none. With none the field keeps its text.
  std::optional<platform::PickResult> result = dialog.picker->take_result();
  if (!result) return;
  // Letting go of the picker enables Browse again.
  dialog.picker.reset();
  if (!result->has_value()) {
    dialog.pick_error = format::capitalized(result->error().message());
  } else if (const std::optional<fs::path>& picked = **result) {
    dialog.folder = format::home_relative(*picked);
  }
}

void show_found(const Ui& ui, std::size_t index, const instances::FoundInstall& found,
                std::vector<app::Action>& actions) {
  // The index goes into the scope, so that the rows' equally named Add buttons get ids of their
  // own.
  const Ui scoped = ui.with_scope(tovu_ui::Id::with(ui.scope, static_cast<std::uint64_t>(index)));
  scoped.row().style(centered(12)).show([&](Ui& row) {
    row.column()
        .style([](Style s) {
          s.gap = 2;
          s.width = Size::fraction(1);
          return s;
        })
        .show([&](Ui& text) {
          text.label(fmt::format("Geometry Dash {}", found.config.version));
          // One line, cut at the column's edge rather than wrapped.
          tovu_ui::widget::Label folder = text.label(format::home_relative(found.folder))
                                              .muted()
                                              .font_size(12)
                                              .style([](Style s) {
                                                s.clip = true;
                                                return s;
                                              });
          folder.wrap = false;
        });
    if (row.button("Add").clicked()) {
      // The dialog stays open, so several installs can be added one after another.
      actions.push_back(app::Action{app::Action::AddExisting{found.folder}});
    }
  });
}

void show_other_folder(const Ui& ui, AddExisting& dialog, const app::App& app,
                       app::InstallRecognition& recognition, std::vector<app::Action>& actions) {
  const std::optional<fs::path> home = platform::home_dir();
  // Set inside the form, read with the Add folder button below it.
  bool enter = false;
  form::show_form(ui, [&](Ui& grid) {
    form::field_label(grid, "Other folder");
    grid.row().style(centered(8)).show([&](Ui& row) {
      tovu_ui::Response field = row.text_input(dialog.folder)
                                    .name("Other folder")
                                    .placeholder("~/Games/GD-2.113")
                                    .width(Size::fraction(1))
                                    .show();
      enter = field.submitted;
      if (field.changed) dialog.pick_error.reset();
      // Disabled while a picker is held, which keeps it to one pick at a time.
      if (row.button("Browse…").enabled(!dialog.picker).clicked()) {
        // The picker is given the folder typed so far, or an empty path for an empty field.
        const std::optional<fs::path> typed = parse_folder(dialog.folder, home);
        dialog.pick_error.reset();
        dialog.picker = std::make_shared<platform::FilePicker>();
        dialog.picker->open_for(platform::PickKind::GameFolder, typed.value_or(fs::path()),
                                app.waker);
      }
    });
  });

  // Parsed after the field is drawn, so an edit made in this pass already counts.
  const std::optional<fs::path> folder = parse_folder(dialog.folder, home);
  // The controller reads the folder off this thread; until it has, the field is no GD folder.
  recognition.want(folder);
  Recognition recognized = describe(recognition.look());
  // Replaces the wording alone: a folder that is recognised can still be added.
  if (dialog.pick_error) recognized.status = *dialog.pick_error;
  ui.row().style(centered(8)).show([&](Ui& row) {
    row.label(recognized.status).muted().font_size(12).style([](Style s) {
      s.width = Size::fraction(1);
      return s;
    });
    // The button stands left of the "||", so it is drawn even when Enter was pressed. Enter isn't
    // held back by a disabled button, which is why the next line checks the recognition again.
    const bool add = row.button("Add folder").enabled(recognized.recognized).clicked() || enter;
    if (add && recognized.recognized && folder) {
      actions.push_back(app::Action{app::Action::AddExisting{*folder}});
      // An empty field parses to no folder, so the next pass asks the recognition for none.
      dialog.folder.clear();
    }
    if (row.button("Done").clicked()) row.close_overlay();
  });
}

void show(const Ui& ui, bool& open, AddExisting& dialog, const app::App& app,
          app::InstallRecognition& recognition, std::vector<app::Action>& actions) {
  // Comes before the drawing, so a picked folder is in the field in this same pass.
  take_pick(dialog);
  dialog_modal<AddExisting>(ui, open)
      .with_title("Add existing install")
      .with_style(fixed_width(kAddExistingWidth))
      .show([&](Ui& inner) {
        const std::vector<instances::FoundInstall>& found = app.library.found;
        if (found.empty()) {
          inner.label("No other installs found.").muted();
        } else {
          inner.label("Found").muted().font_size(12);
          for (std::size_t i = 0; i < found.size(); ++i) show_found(inner, i, found[i], actions);
        }
        inner.separator();
        show_other_folder(inner, dialog, app, recognition, actions);
      });
}

}  // namespace orvik::ui::dialogs::add_existing
