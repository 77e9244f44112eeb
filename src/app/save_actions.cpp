#include "app/save_actions.h"

#include "app/play/coordinator.h"
#include "app/saves.h"
#include "fmt/format.h"
#include "format/format.h"
#include "instances/save_backup.h"
#include "platform/components.h"

namespace orvik::app {

namespace fs = std::filesystem;
namespace save_backup = instances::save_backup;
using instances::Instance;

namespace {

Notice no_such_instance(const InstanceName& name) {
  return Notice::failure(fmt::format("There is no instance called \"{}\"", name));
}

// A macOS build that is not linked, or a linked one before 2.2, which can't use the main save.
bool keeps_own_save(const App& app, const Instance& instance) {
  return instance.config.platform == gd::GdPlatform::MacOs &&
         !plays_on_main_save(app.play.environment, instance);
}

bool game_in_use(const App& app, const Instance& instance) {
  return app.play.game.has_value() || is_game_open(app, instance);
}

// Writes `contents` into the save only once the save as it is was backed up (or held nothing
// to back up). Each failure is worded by the caller; `verb` names the action in a refusal.
std::optional<Notice> replace_save(App& app, const Instance& instance, const fs::path& save,
                                   const fs::path& backups, const save_backup::Contents& contents,
                                   std::string_view verb, std::string_view backup_failed,
                                   const RestoreWords& write_failed) {
  // The write would replace the link, not the file the player links in: the save stays whole.
  if (auto linked = save_backup::linked_save_files(save); linked && !linked->empty()) {
    return Notice::failure(
        fmt::format("Didn't {}, {} is a link, and Orvik doesn't {} over a linked save file", verb,
                    format::path_text(linked->front()), verb));
  }
  // As before a Play: a cut rename is finished first where it can be.
  app.library.finish_cut_rename(app.activity, CutRenameFailure::Log);
  // An earlier restore cut short goes on first, so that its failure isn't taken for the backup's.
  if (auto notice = finish_cut_restore(app, save, fmt::format("Didn't {}", verb))) return notice;
  if (auto backed_up = save_backup::back_up_save(save, backups, instance.config.version);
      !backed_up) {
    return Notice::failure(fmt::format("{}: {}", backup_failed, backed_up.error().message()));
  }
  if (auto written = save_backup::restore_files(contents, save); !written) {
    return restore_failure(written.error(), write_failed);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Notice> set_linked(App& app, const InstanceName& name, bool linked) {
  if (linked) {
    if (const Instance* instance = app.library.find(name)) {
      // Only Proton runs a Windows build in the prefix of Steam's copy, where the main save is.
      if (instance->config.platform == gd::GdPlatform::Windows && !app.play.environment.proton) {
        return Notice::failure("Windows builds keep their own save under Wine");
      }
      if (gd::is_before_2_2(instance->config.version)) {
        return Notice::failure("2.1 and older can't use your main save, copy it instead");
      }
      // A macOS build's save would be the main save itself: there must be one.
      if (!can_play_on_main_save(app.play.environment, instance->config.version,
                                 instance->config.platform)) {
        return Notice::failure("Couldn't find your main save");
      }
    }
  }
  return app.library.set_linked(name, linked, app.activity);
}

std::optional<Notice> copy_main_save(App& app, const InstanceName& name) {
  const Instance* found = app.library.find(name);
  if (!found) return no_such_instance(name);
  Instance instance = *found;
  if (!keeps_own_save(app, instance)) {
    return Notice::failure("This instance can't copy your main save");
  }
  if (game_in_use(app, instance)) return Notice::failure("Close Geometry Dash first");
  std::optional<fs::path> main_save = main_save_dir(app);
  if (!main_save) return Notice::failure("Couldn't find your main save");
  auto contents = save_backup::read_backup(*main_save);
  if (!contents) {
    return Notice::failure(
        fmt::format("Couldn't read your main save: {}", contents.error().message()));
  }
  fs::path save = gd_save_dir(app, instance);
  std::optional<fs::path> backups = backups_dir(app, instance);
  if (!backups) return std::nullopt;
  if (auto failed =
          replace_save(app, instance, save, *backups, *contents, "copy",
                       "Didn't copy, couldn't back up the per-instance save first",
                       {.failed = "Couldn't copy your main save",
                        .from = "your main save",
                        .noun = "copy",
                        .done = fmt::format("Copied your main save into \"{}\"", name)})) {
    return failed;
  }
  return Notice{fmt::format(
      "Copied your main save into \"{}\". Orvik backed up the per-instance save", name)};
}

std::optional<Notice> restore_backup(App& app, const InstanceName& name, const fs::path& backup) {
  const Instance* found = app.library.find(name);
  if (!found) return no_such_instance(name);
  Instance instance = *found;
  if (game_in_use(app, instance)) return Notice::failure("Close Geometry Dash first");
  // The same folder the backups dialog lists, so a restore takes exactly what it offers.
  std::optional<fs::path> backups = backups_dir(app, instance);
  if (!backups) return std::nullopt;
  fs::path folder = backup.filename().empty() ? backup.parent_path() : backup;
  fs::path parent = folder.parent_path();
  if (parent.empty() || folder.filename() == "." || folder.filename() == ".." ||
      !platform::same_components(parent, *backups)) {
    return Notice::failure("That backup isn't this instance's");
  }
  auto contents = save_backup::read_backup(backup);
  if (!contents) {
    return Notice::failure(fmt::format("Couldn't read the backup: {}", contents.error().message()));
  }
  fs::path save = gd_save_dir(app, instance);
  // The main save that isn't there: nothing to restore into, and never the working folder.
  if (save.empty()) return Notice::failure("Couldn't find your main save");
  if (auto failed = replace_save(app, instance, save, *backups, *contents, "restore",
                                 "Didn't restore, couldn't back up the current save first",
                                 {.failed = "Couldn't restore the save",
                                  .from = "the backup",
                                  .done = "Restored the save"})) {
    return failed;
  }
  app.activity.push_log(
      fmt::format("Restored {} into {}", format::path_text(backup), format::path_text(save)));
  return Notice{"Restored the save. Orvik backed up the one it replaced"};
}

}  // namespace orvik::app
