#pragma once

// The controller's side of save data: where the game keeps an instance's save, the backups of
// it, the save swap around a native start, and the start-up move of saves from older
// launchers' layout. Free functions over the App, as the screens call them.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/kept_path.h"
#include "app/messages.h"
#include "instance_name.h"
#include "instances/instance.h"
#include "instances/save_backup.h"

namespace orvik::app {

struct App;

// The game's shared save ("your main save"), as Steam's files said at their last reading;
// none without Steam's copy of the game.
std::optional<std::filesystem::path> main_save_dir(const App& app);
// The folder the game reads and writes the instance's save in right now; empty when that
// is the main save and there is none. Written over `out`, which keeps its room: the details
// pane asks every frame.
void gd_save_dir_into(const App& app, std::string& out, const instances::Instance& instance);
inline std::filesystem::path gd_save_dir(const App& app, const instances::Instance& instance) {
  std::string out;
  gd_save_dir_into(app, out, instance);
  return std::filesystem::path(std::move(out));
}
// The backups of the save the instance plays on: the main save's when it plays on the main
// save, else its own. False, with `out` untouched, without a data folder. Written over `out`
// as above.
bool backups_dir_into(const App& app, std::string& out, const instances::Instance& instance);
inline std::optional<std::filesystem::path> backups_dir(const App& app,
                                                        const instances::Instance& instance) {
  std::string out;
  if (!backups_dir_into(app, out, instance)) return std::nullopt;
  return std::filesystem::path(std::move(out));
}

// The instance's save backups, newest first. Empty for an instance the library doesn't list,
// without a data folder, and when the backups folder is missing; a folder that is there but
// can't be read fails with the text to show in the list's place.
std::expected<std::vector<instances::save_backup::SaveBackup>, std::string> save_backups(
    const App& app, const InstanceName& name);
// Whether save_backups gave anything to show for this instance of the library at the last mods
// refresh, a backup or why the folder can't be read, which is when save_backups_on_disk looks:
// the details pane asks every pass.
bool has_save_backups(const App& app, const instances::Instance& instance);
// Asked for every instance at each mods refresh: the folder's text is written into `room`
// and its path made again only when the text changed.
bool save_backups_on_disk(const App& app, const instances::Instance& instance, KeptPath& room);
// Before a native start: puts back a swap left over, then swaps the instance's own save in
// unless it plays on the main save. True when a save was swapped in; else the text to show.
std::expected<bool, std::string> swap_save_in(App& app, const instances::Instance& instance,
                                              bool uses_main_save);
// Puts the usual save back when a swap is pending and no game runs; reports in the activity.
void finish_save_swap(App& app);
// How a notice words a restore that failed: `failed` leads it ("Couldn't restore the save"),
// `from` names where the restored files came from ("the backup"), `noun` names what goes on at
// the next start. `done`, when set, leads instead where every file was restored and only the
// clearing up after it failed.
struct RestoreWords {
  std::string failed;
  std::string from;
  std::string noun = "restore";
  std::optional<std::string> done = std::nullopt;
};
// The failure notice of a restore: past its commit point, what the save holds and that the next
// start finishes it.
Notice restore_failure(const instances::save_backup::RestoreError& error,
                       const RestoreWords& words);
// Ahead of a backup that comes before a Play or a change of the save: finishes a restore of
// `save` cut short and says so in the activity, as the start does. Its failure is the notice,
// led by `refusal` ("Didn't start"): the backup never ran.
std::optional<Notice> finish_cut_restore(App& app, const std::filesystem::path& save,
                                         std::string_view refusal);
// Start-up, once the swap is finished and before anything reads a save: a restore a kill or a
// failure cut short is finished or dropped in every save folder the launcher restores into, and
// what the kill left there is removed. The log says which saves it finished; a failure is shown
// in the activity, and so are the files the finish left as the game changed them since.
void finish_save_restores(App& app);
// Start-up: saves older launchers kept in an instance's own home move into its save folder.
void move_old_mac_saves(App& app);

}  // namespace orvik::app
