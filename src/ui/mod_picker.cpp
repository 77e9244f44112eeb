#include "ui/mod_picker.h"

#include <fmt/format.h>

#include "mods/geode_install.h"
#include "platform/paths.h"

namespace orvik::ui {

namespace {

namespace fs = std::filesystem;

// ~/Downloads when there is one, else the home folder; empty leaves it to the picker.
fs::path start_folder() {
  std::optional<fs::path> home = platform::home_dir();
  if (!home || home->empty()) return {};
  std::error_code ec;
  if (fs::is_directory(*home / "Downloads", ec)) return *home / "Downloads";
  return *home;
}

}  // namespace

void ModPicker::open(const instances::Instance& instance, const platform::Waker& waker) {
  if (file_picker_.is_open()) return;
  const platform::PickKind kind = mods::has_geode(instance.game_dir())
                                      ? platform::PickKind::GeodeModFile
                                      : platform::PickKind::ModDll;
  file_picker_.open_for(kind, start_folder(), waker);
  instance_ = instance.name;
}

void ModPicker::poll(const tovu_ui::ui::Ui& ui, app::Activity& activity,
                     std::vector<app::Action>& actions) {
  // The actions of a frame's second pass are dropped when its first pass applied some, and a
  // pick taken there would be lost with them: it waits in its slot for the next frame. Asked
  // on every pass, so a pick opened during the first one is not taken in the second either.
  const bool first_pass = ui.once_per_frame(tovu_ui::Id::with(ui.parent_id, "mod picker"));
  if (!first_pass) return;
  std::optional<platform::PickResult> result = file_picker_.take_result();
  if (!result) return;
  std::optional<InstanceName> name = std::exchange(instance_, std::nullopt);
  if (!*result) {
    activity.notice(
        app::Notice::failure(fmt::format("Couldn't add a mod: {}", result->error().message())));
    return;
  }
  if (!name || !**result) return;
  actions.push_back(app::Action{app::Action::ChangeMods{
      *std::move(name), app::mods::ModChange{app::mods::ModChange::AddFile{***result}}}});
}

}  // namespace orvik::ui
