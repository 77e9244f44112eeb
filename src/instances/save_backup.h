#pragma once

// Dated backups of a save folder: made before anything may overwrite the save, skipped when
// they would only repeat the newest one, pruned by a fixed rule, listed newest first, and read
// back into a save folder.
//
// A backups folder holds one subfolder per backup, named by its time stamp (milliseconds since
// the Unix epoch, zero-padded to 13 digits), a hyphen and the game version: 1700000000000-2.2,
// or 0000000000005-2.2 for the stamp 5. Each holds copies of the save's files.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/files.h"
#include "gd/version.h"

namespace orvik::instances::save_backup {

namespace fs = std::filesystem;
using orvik::fs::IoError;

using Stamp = unsigned __int128;
// Milliseconds since the epoch; unsigned so that every listed stamp (below 2^64) fits.
using BackupTime = std::chrono::time_point<std::chrono::system_clock,
                                           std::chrono::duration<std::uint64_t, std::milli>>;

struct SaveBackup {
  fs::path folder;
  std::string version;  // the folder name's text after its first hyphen
  BackupTime time;

  bool operator==(const SaveBackup&) const = default;
};

// File names with their bytes, in the order of the backup's save files.
using Contents = std::vector<std::pair<std::string, std::string>>;

// The entries of a save folder that hold the save are named "CC…" ending in ".dat".
bool is_save_file_name(std::string_view name);

// The save files of a folder sorted by name; a missing folder has none. A save file is what the
// game reads at such a name: a regular file, or a link that leads to one now (a player may keep
// the file elsewhere and link it in). A link that leads nowhere, or to anything but a regular
// file, holds no save.
std::expected<std::vector<fs::path>, IoError> save_files(const fs::path& folder);
// The entries named like save files that are links, whatever they lead to, sorted by name.
std::expected<std::vector<fs::path>, IoError> linked_save_files(const fs::path& folder);
// Every subfolder (links not followed) sorted by name: the last is the newest. A backup still
// being made, or one being deleted, is no backup folder.
std::expected<std::vector<fs::path>, IoError> backup_folders(const fs::path& backups);
// The decimal number before the first hyphen of the last component.
std::optional<Stamp> stamp_of(const fs::path& folder);

// Copies the save into a new backup folder and prunes the old ones. None when the save has no
// files or the newest backup already holds exactly these bytes. A linked save file is backed up
// as the bytes it leads to, never as a link. A restore cut short is finished first; a caller that
// words that finish's failure apart runs finish_restore itself before.
std::expected<std::optional<fs::path>, IoError> back_up_save(const fs::path& save,
                                                             const fs::path& backups,
                                                             const gd::GdVersion& version);
// Backups with a stamp and a hyphen in their name, newest first. A missing folder has none; one
// that can't be read, even part way, fails: a list that looks whole but isn't would hide backups.
std::expected<std::vector<SaveBackup>, IoError> list_backups(const fs::path& backups);
// Whether list_backups gives anything to show: a backup, or its failure to read the folder. It
// stops at the first backup, as a screen asks it again and again.
bool has_backup_or_error(const fs::path& backups);
std::expected<Contents, IoError> read_backup(const fs::path& folder);
// Removes what backups and prunings cut short left in the folder: a backup is made under a
// temporary name and takes its own only when all its files are in, and a pruned one leaves its
// name before anything in it is deleted. Every error is ignored.
void discard_unfinished(const fs::path& backups);
// The same for every backups folder below the data folder's save-backups/auto.
void discard_unfinished_below(const fs::path& auto_backups);

// Where a restore stood when a step past its commit point failed. The restore is not undone: it
// goes on from there at the next start, or before the save is next backed up, and until then the
// save holds the names below as the restore left them and the rest as it was.
struct CutShortRestore {
  // Names that hold the restored file now, and save files the restore removed; both sorted.
  std::vector<std::string> put;
  std::vector<std::string> removed;
  // Every file is as restored: only the removal of the plan failed.
  bool whole = false;

  bool untouched() const { return put.empty() && removed.empty() && !whole; }
  bool operator==(const CutShortRestore&) const = default;
};

// A restore's failure. Without `cut_short` the save is as it was and nothing is left to finish.
struct RestoreError {
  IoError error;
  std::optional<CutShortRestore> cut_short;

  // What failed, alone: a caller words what the save holds from `cut_short`.
  std::string message() const { return error.message(); }
};

// Makes the save files of `save` exactly those of `contents`; other files are left alone.
// Refused while a name of the save is held by a link (linked_save_files): the link itself would
// be replaced or removed, and the file it leads to would drop out of the save unchanged.
// Either every file changes or none does: the new files are written beside the old ones and
// flushed, then a plan naming them is written, and only then are they renamed into place.
// A restore cut short after its plan was written is finished by finish_restore; one that fails
// after it says how far it got.
std::expected<void, RestoreError> restore_files(const Contents& contents, const fs::path& save);
// Completes a restore of this folder that was cut short, or drops one that never committed.
// Restoring and backing up a save run it first. None when no restore was cut short after its
// commit point. A file changed at a name since the plan was written (a game played since,
// whatever the clock says) is neither replaced nor removed, and a file made at a name the
// restore would fill stays too: the names of all such files, sorted, are the result. A plan of
// an older launcher, which doesn't say what it replaces, changes nothing in the save: its staged
// files and the plan go, and the call fails saying so. A plan that can't be read, or one of a
// newer launcher, changes nothing either: it moves with the staged files into a new folder in
// the save folder, and the call fails saying where. A step of the finish that fails says how far
// the restore got, as restore_files does.
std::expected<std::optional<std::vector<std::string>>, RestoreError> finish_restore(
    const fs::path& save);
// At start, before anything reads the save: finish_restore, then the removal of the temporaries
// a kill left in the save folder (of staged files and of plans), which no other call clears.
// Only while no other launcher may be restoring into the folder.
std::expected<std::optional<std::vector<std::string>>, RestoreError> clean_up_restore(
    const fs::path& save);

namespace detail {

inline constexpr std::string_view kPlanName = ".orvik-restore-plan";
inline constexpr std::string_view kPlanTempSuffix = ".partial";
inline constexpr std::string_view kStagingSuffix = ".orvik-restore";
// A plan that couldn't be acted on, with its staged files: this and a number.
inline constexpr std::string_view kAsidePrefix = ".orvik-restore-set-aside-";
// Where they gather before the folder takes its number.
inline constexpr std::string_view kAsideGathering = ".orvik-restore-setting-aside";
// A backup being made: this, then the name it takes once whole.
inline constexpr std::string_view kUnfinishedPrefix = ".unfinished-";
// A backup being deleted: this, then the name it had.
inline constexpr std::string_view kPrunedPrefix = ".pruned-";

// back_up_save with the version already displayed and the clock given.
std::expected<std::optional<fs::path>, IoError> back_up_save_at(const fs::path& save,
                                                                const fs::path& backups,
                                                                std::string_view version,
                                                                Stamp now);
// The folders pruning deletes, given every backup folder newest first.
std::vector<fs::path> folders_to_prune(std::span<const fs::path> newest_first, Stamp now);
std::string folder_name(Stamp stamp, std::string_view version);
// restore_files up to its commit point: what a kill right after the plan was written leaves.
std::expected<void, IoError> stage_restore(const Contents& contents, const fs::path& save);

}  // namespace detail

}  // namespace orvik::instances::save_backup
