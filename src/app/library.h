#pragma once

// The launcher's view of its instances: the store of the data folder, the list the screens
// show, the installs found on disk, and the operations the user's actions need. Main thread
// only. Every change goes through the store and ends with the list read again; the one file
// written here is the marker that keeps the Steam copy from being adopted again.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/activity.h"
#include "app/messages.h"
#include "gd/catalog_entry.h"
#include "gd/version.h"
#include "instance_name.h"
#include "instances/install_search.h"
#include "instances/instance.h"
#include "instances/instance_error.h"
#include "instances/instance_store.h"
#include "paths.h"

namespace orvik::app {

inline constexpr std::string_view kSteamInstanceRemoved = "steam-instance-removed";
// The name the Steam copy is adopted under.
inline constexpr std::string_view kSteamInstanceName = "Steam";

using InstanceEntry = std::expected<instances::Instance, instances::InstanceError>;

// "2.2", "2.0": the version as an instance name.
InstanceName version_name(const gd::GdVersion& version);

// HOME's Games, Desktop, Downloads and Documents, in this order; none without a home.
std::vector<std::filesystem::path> search_folders(const std::optional<std::filesystem::path>& home);

// The rest of an absolute path below `dir` as lexically_relative gives it, read straight off the
// text when both are plain (no empty, "." or ".." component, no trailing separator); none when
// they are not, or the path is not below: ask lexically_relative then.
std::optional<std::string_view> plain_rest_below(std::string_view path, std::string_view dir);

// What a rename says of the backups it found kept under the new name and moved to `folder`.
std::string set_aside_text(const InstanceName& name, const std::filesystem::path& folder);

// An instance that is now called `to`: a rename that went through, one whose backups stayed
// behind, or a cut one that was finished later.
struct RenameDone {
  InstanceName from;
  InstanceName to;
};

// How finishing a cut rename tells of a failure: a start shows it, an action that only backs up a
// save goes on and logs it, as the backups made meanwhile are merged when it is finished.
enum class CutRenameFailure { Notice, Log };

struct InstanceLibrary {
  // Absent without a data folder: every operation then does nothing.
  std::optional<instances::InstanceStore> store;
  // What the store last listed, broken folders included, in its order.
  std::vector<InstanceEntry> instances;
  // Installs the last search found that no instance links to.
  std::vector<instances::FoundInstall> found;
  // Renames that took effect since the App last took them, oldest first, so that the settings
  // follow every one of them.
  std::vector<RenameDone> renames_done;

  explicit InstanceLibrary(const std::optional<std::filesystem::path>& data_dir);

  // The data folder is the root of the store: none when it wasn't found.
  std::optional<DataDir> data_dir() const;
  std::optional<std::filesystem::path> tools_dir() const;
  // The first free name for a new instance of the version.
  std::optional<InstanceName> default_name(const gd::GdVersion& version) const;

  // A path as the screens show it: below the data folder, the rest of it; elsewhere as
  // home_relative writes it. Written over `out`, which keeps its room: the details pane shows
  // these every frame.
  void short_path_into(std::string& out, const std::filesystem::path& path) const;
  // For a path given as its text: a path is made only when it does not lie plainly below the
  // data folder.
  void short_path_text_into(std::string& out, std::string_view path) const;
  // The outside game folder an instance links to, else its own folder.
  void short_folder_into(std::string& out, const instances::Instance& instance) const;
  std::string short_path(const std::filesystem::path& path) const {
    std::string out;
    short_path_into(out, path);
    return out;
  }

  // A failed listing keeps the old rows and queues one failed notice.
  void refresh(Activity& activity);
  // The first listed instance of that name, byte for byte; valid until the list is reread.
  const instances::Instance* find(const InstanceName& name) const;

  // Unnamed instances take the first free name of the version ("2.2", "2.2 (2)" …); a given
  // name is used as it is.
  std::optional<Notice> create(const std::optional<InstanceName>& name,
                               const gd::CatalogEntry& release, bool linked, Activity& activity);
  // Names the install after its folder, else its version, always made free.
  std::optional<Notice> add_existing(const std::filesystem::path& folder,
                                     const std::optional<InstanceName>& name, Activity& activity);
  std::optional<Notice> rename(const InstanceName& from, const InstanceName& to,
                               Activity& activity);
  // At start, before the list is read, and before a save is backed up: finishes or undoes a
  // rename that a kill or a failure cut short, so that every instance lists its own backups and
  // no namesake takes them.
  void finish_cut_rename(Activity& activity, CutRenameFailure failure = CutRenameFailure::Notice);
  std::optional<Notice> delete_instance(const InstanceName& name, Activity& activity);
  std::optional<Notice> set_linked(const InstanceName& name, bool linked, Activity& activity);

  // Before a delete: when the instance links to the Steam install, leaves the marker so that
  // the next start does not adopt it again. A failed write is ignored.
  void note_deleted(const InstanceName& name,
                    const std::optional<std::filesystem::path>& steam_install);
  // Searches the Steam install and the home's usual folders, one level deep.
  void refresh_found(const std::optional<std::filesystem::path>& steam_install);
  // At start-up: adds the Steam copy as "Steam" unless the user deleted it once or an
  // instance already links to it.
  void adopt_steam_install(const std::optional<std::filesystem::path>& steam_install,
                           Activity& activity);

 private:
  // finish_cut_rename with its failure returned: create, rename and delete refuse on it.
  std::expected<void, instances::InstanceError> settle_cut_rename(Activity& activity);
  std::filesystem::path marker_path() const;
  // short_path_into's reading of a path that lies plainly below the data folder; false for
  // any other.
  bool plain_short_path_into(std::string& out, std::string_view path) const;
  // short_path_into for the rest.
  void other_short_path_into(std::string& out, const std::filesystem::path& path) const;
};

}  // namespace orvik::app
