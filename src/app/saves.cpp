// The controller's side of save data: backups of an instance's save, the save swap around a
// native start, and the start-up move of saves from older launchers' layout.

#include "app/saves.h"

#include <algorithm>

#include "app/app.h"
#include "app/kept_path.h"
#include "app/save_swap.h"
#include "common/try.h"
#include "fmt/format.h"
#include "format/format.h"
#include "format/text.h"
#include "instances/save_swap.h"
#include "platform/os_error.h"
#include "platform/paths.h"

namespace orvik::app {

namespace fs = std::filesystem;
using instances::Instance;
using instances::SaveSwap;

namespace {

// The swap needs both the data folder (its journal) and the game's save folder.
std::optional<SaveSwap> save_swap_of(const App& app) {
  std::optional<DataDir> data = app.library.data_dir();
  std::optional<fs::path> main_save = main_save_dir(app);
  // Callers read the missing swap in their own way: swap_save_in refuses a start on an instance's
  // own save, while finish_save_swap takes it as nothing to put back.
  if (!data || !main_save) return std::nullopt;
  return SaveSwap(*data, *main_save);
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For three names, i = 1 gets ", " and i = 2, the last, gets " and "; with two names, i = 1 is
    // already the last.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += format::lossy_utf8(names[i]);
  }
  return text;
}

// What a restore cut short past its commit point left in the save, after the failure's text.
std::string cut_short_text(const instances::save_backup::CutShortRestore& cut,
                           const RestoreWords& words) {
  if (cut.whole) {
    return fmt::format(
        "Every file of the save is as restored, and Orvik clears up after the {} at "
        "its next start",
        words.noun);
  }
  if (cut.untouched()) {
    return fmt::format(
        "No file of the save changed yet, and Orvik finishes the {} at its next start", words.noun);
  }
  // With "a.dat" put and "b.dat" removed, and "the backup" as the source, this becomes "holds
  // a.dat from the backup, no longer holds b.dat".
  std::string holds;
  if (!cut.put.empty()) holds = fmt::format("holds {} from {}", listed(cut.put), words.from);
  if (!cut.removed.empty()) {
    holds += fmt::format("{}no longer holds {}", holds.empty() ? "" : ", ", listed(cut.removed));
  }
  return fmt::format(
      "The save {}, and the rest is as it was until Orvik finishes the {} at its next "
      "start",
      holds, words.noun);
}

// A restore finished late: the log says so, and a notice names the files it left as the game
// changed them since.
void report_finished_restore(App& app, const fs::path& save, const std::vector<std::string>& kept) {
  // Nothing was left out, so the restore is complete and a log line is enough.
  if (kept.empty()) {
    app.activity.push_log(
        fmt::format("Finished restoring the save in {}", format::path_text(save)));
    return;
  }
  // The save is now part backup, part what the game wrote since: the player may want either
  // whole.
  app.activity.notice(Notice::failure(
      fmt::format("Finished restoring the save in {}, except {}, which changed after the "
                  "restore was cut short",
                  format::path_text(save), listed(kept))));
}

}  // namespace

// Picks the wording by how far the restore got. Without `cut_short` the error text stands alone;
// with it, the notice also says which state the save is in and that the next start goes on with
// it.
Notice restore_failure(const instances::save_backup::RestoreError& error,
                       const RestoreWords& words) {
  const std::optional<instances::save_backup::CutShortRestore>& cut = error.cut_short;
  if (!cut) return Notice::failure(fmt::format("{}: {}", words.failed, error.message()));
  // Every file is in place and only the clearing up failed, so the notice opens with the success.
  // Callers that leave `done` unset, as finish_cut_restore does, get the general wording below,
  // which covers this state too.
  if (cut->whole && words.done) {
    return Notice::failure(
        fmt::format("{}, but couldn't clear up after it: {}. Orvik does that at its next start",
                    *words.done, error.message()));
  }
  return Notice::failure(
      fmt::format("{}: {}. {}", words.failed, error.message(), cut_short_text(*cut, words)));
}

// Completes an earlier restore before the caller touches the save. A returned notice means the
// caller must stop, and it opens with `refusal`; nullopt means it may go on, also when files were
// kept, which is reported separately.
std::optional<Notice> finish_cut_restore(App& app, const fs::path& save, std::string_view refusal) {
  auto finished = instances::save_backup::finish_restore(save);
  if (!finished) {
    return restore_failure(finished.error(),
                           {.failed = fmt::format("{}, couldn't finish restoring the save in {}",
                                                  refusal, format::path_text(save)),
                            .from = "the restore"});
  }
  // The first dereference opens the result, the second the optional inside it. An empty optional
  // reports nothing, whereas an empty list still reports a finished restore that kept no file
  // aside.
  if (*finished) report_finished_restore(app, save, **finished);
  return std::nullopt;
}

// An unknown instance, or one without a backups folder, gives an empty list; only a folder that
// can't be listed gives an error.
std::expected<std::vector<instances::save_backup::SaveBackup>, std::string> save_backups(
    const App& app, const InstanceName& name) {
  const Instance* instance = app.library.find(name);
  if (!instance) return {};
  std::optional<fs::path> backups = backups_dir(app, *instance);
  if (!backups) return {};
  return TRY(instances::save_backup::list_backups(*backups), [&](const orvik::fs::IoError& error) {
    return fmt::format("Couldn't read the backups in {}: {}", format::home_relative(*backups),
                       error.message());
  });
}

// Answers from the mods cache, unlike save_backups_on_disk, which looks at the folder itself.
bool has_save_backups(const App& app, const Instance& instance) {
  return app.mods.cache.has_backups(instance);
}

bool save_backups_on_disk(const App& app, const Instance& instance, KeptPath& room) {
  // The order matters: backups_dir_into first writes the folder into the room's text, and only
  // then is that text read as a path.
  return backups_dir_into(app, room.text(), instance) &&
         instances::save_backup::has_backup_or_error(room.of(room.text()));
}

// Gets the save folder ready for a start. True means the instance's own save was swapped in and
// has to be put back later; false means the main save is in place; an error means the start must
// not go on.
std::expected<bool, std::string> swap_save_in(App& app, const Instance& instance,
                                              bool uses_main_save) {
  std::optional<SaveSwap> swap = save_swap_of(app);
  if (uses_main_save) {
    // Nothing pending: the main save is in place already, and no process list is needed.
    if (!swap || !orvik::fs::exists(swap->lock_file)) return false;
  } else if (!swap) {
    return std::unexpected("Couldn't find your main save folder");
  }
  // Save folders are exchanged only while no game runs. A listing that fails refuses as well,
  // since it can't rule out an open game.
  auto running = app.options.game_dirs();
  if (!running) {
    return std::unexpected(
        fmt::format("Couldn't check if GD is open: {}", platform::os_error_text(running.error())));
  }
  if (!running->empty()) return std::unexpected("GD is open");
  // A swap left from an earlier run is undone first, so that swap_in sets aside the usual save and
  // not another instance's.
  if (auto restored = swap->restore(); !restored) {
    return std::unexpected(
        fmt::format("Couldn't put your usual save back: {}", restored.error().message()));
  }
  // For a start on the main save, putting it back was all there was to do.
  if (uses_main_save) return false;
  if (auto swapped = swap->swap_in(instance.name, instance.folder / "save"); !swapped) {
    return std::unexpected(fmt::format("Couldn't swap the save in: {}", swapped.error().message()));
  }
  return true;
}

// Undoes a swap that an earlier run left behind. The lock file marks a pending swap, so without it
// this returns before any process is listed. Each failure becomes a notice and leaves the swap to
// a later attempt.
void finish_save_swap(App& app) {
  Activity& activity = app.activity;
  std::optional<SaveSwap> swap = save_swap_of(app);
  if (!swap || !orvik::fs::exists(swap->lock_file)) return;
  auto running = app.options.game_dirs();
  if (!running) {
    activity.notice(Notice::failure(fmt::format("Couldn't check if GD is open, restart Orvik: {}",
                                                platform::os_error_text(running.error()))));
    return;
  }
  if (!running->empty()) {
    // The journal stays: the next start, or the next Play, tries again.
    activity.notice(Notice::failure(
        "GD is open with an instance's save swapped in. Close it and restart Orvik"));
    return;
  }
  auto restored = swap->restore();
  if (!restored) {
    activity.notice(Notice::failure(
        fmt::format("Couldn't put your usual save back: {}", restored.error().message())));
    return;
  }
  // The result holds the name of the instance whose save was swapped in; without one there is
  // nothing to log.
  if (*restored) activity.push_log(fmt::format("Swapped the save of \"{}\" back", **restored));
}

// Completes restores that were cut short, across the main save and the save folder of each
// instance that loaded. Folders are gathered before any is worked on, so that one shared by
// several instances is handled once.
void finish_save_restores(App& app) {
  std::vector<fs::path> folders;
  if (std::optional<fs::path> main = main_save_dir(app)) folders.push_back(std::move(*main));
  for (const InstanceEntry& entry : app.library.instances) {
    // An entry that failed to load has no instance to take a save folder from.
    if (!entry) continue;
    fs::path save = gd_save_dir(app, *entry);
    // An empty path stands for a main save that wasn't found, and must not be taken for a folder.
    if (!save.empty()) folders.push_back(std::move(save));
  }
  // unique drops only neighbouring duplicates, hence the sort: main, x, main becomes main, main, x
  // and then main, x.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const fs::path& save : folders) {
    auto cleaned = instances::save_backup::clean_up_restore(save);
    // A failure is reported for its own folder, and the loop goes on to the others.
    if (!cleaned) {
      app.activity.notice(restore_failure(
          cleaned.error(),
          {.failed =
               fmt::format("Couldn't finish restoring the save in {}", format::path_text(save)),
           .from = "the restore",
           .done = fmt::format("Finished restoring the save in {}", format::path_text(save))}));
    } else if (*cleaned) {
      report_finished_restore(app, save, **cleaned);
    }
  }
}

// Moves each loaded instance's save from the native save folder under its "home" to its "save"
// folder. The platform isn't checked: an instance with no save files in the old place comes back
// as NothingToMove.
void move_old_mac_saves(App& app) {
  Activity& activity = app.activity;
  // Copies of the instances, so the loop below holds no reference into the library's list while it
  // moves files and raises notices.
  std::vector<Instance> loaded;
  for (const InstanceEntry& entry : app.library.instances) {
    if (entry) loaded.push_back(*entry);
  }
  for (const Instance& instance : loaded) {
    fs::path old_save = platform::native_save_dir(instance.folder / "home");
    fs::path new_save = instance.folder / "save";
    auto moved = save_swap::move_old_save(old_save, new_save);
    if (!moved) {
      activity.notice(
          Notice::failure(fmt::format("Couldn't move \"{}\"'s save from {}: {}", instance.name,
                                      format::path_text(old_save), moved.error().message())));
      // One instance's failure doesn't keep the remaining saves from being moved.
      continue;
    }
    switch (*moved) {
      case save_swap::OldSaveMove::NothingToMove:
        break;
      case save_swap::OldSaveMove::Moved:
        activity.push_log(fmt::format("Moved \"{}\"'s save into its save folder", instance.name));
        break;
      // Neither folder was changed, so the same notice comes on every run until one of them no
      // longer holds a save.
      case save_swap::OldSaveMove::BothKept:
        activity.notice(Notice::failure(
            fmt::format("\"{}\" has saves in {} and {}, Orvik left both", instance.name,
                        format::path_text(old_save), format::path_text(new_save))));
        break;
    }
  }
}

}  // namespace orvik::app
