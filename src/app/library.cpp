/*
 * Carries out the screens' wishes on the instance store and words each outcome as a notice.
 * Creating, adding, renaming and deleting take one path: a cut rename is settled, the store makes
 * the change, and the list is read again, which ends the life of pointers that find gave out.
 * Renames that took effect, whether asked for or finished late, gather in `renames_done` until the
 * settings have followed them. The search for installs and the adoption of the Steam copy compare
 * against `instances`, so the list has to be read before either runs.
 */
#include "app/library.h"

#include <algorithm>

#include "fmt/format.h"
#include "format/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "instances/existing_install.h"
#include "platform/paths.h"

namespace orvik::app {

namespace fs = std::filesystem;
using instances::FoundInstall;
using instances::Instance;
using instances::InstanceConfig;

InstanceName version_name(const gd::GdVersion& version) {
  // Digits, one dot, digits: always a valid name.
  return *InstanceName::from_str(version.to_string());
}

namespace {

// A change to the instances waits for a cut rename to be settled: until then a namesake could
// take backups that are still another instance's.
template <typename Change>
auto once_settled(std::expected<void, instances::InstanceError> settled, Change change)
    -> decltype(change()) {
  // The change isn't called after a failed settling. The error leaves in the change's own result
  // type, so callers report both kinds of failure with one message.
  if (!settled) return std::unexpected(std::move(settled.error()));
  return change();
}

}  // namespace

std::string set_aside_text(const InstanceName& name, const fs::path& folder) {
  return fmt::format("Orvik moved the older backups kept under \"{}\" to {}", name,
                     format::home_relative(folder));
}

std::vector<fs::path> search_folders(const std::optional<fs::path>& home) {
  if (!home) return {};
  return {*home / "Games", *home / "Desktop", *home / "Downloads", *home / "Documents"};
}

std::optional<DataDir> InstanceLibrary::data_dir() const {
  if (!store) return std::nullopt;
  return DataDir{store->data_dir()};
}

std::optional<fs::path> InstanceLibrary::tools_dir() const {
  if (!store) return std::nullopt;
  return store->data_dir() / "tools";
}

// The name is looked up, not reserved: create looks again when it is given none.
std::optional<InstanceName> InstanceLibrary::default_name(const gd::GdVersion& version) const {
  if (!store) return std::nullopt;
  return store->free_name(version_name(version));
}

namespace {

// An absolute path whose '/'-separated pieces are exactly its components: none empty, "." or
// "..", and no separator at the end.
bool plain_absolute(std::string_view text) {
  // The root "/" alone is refused here too, as it has no component.
  if (text.size() < 2 || text[0] != '/') return false;
  // For "/a//b" the pieces are "a", then an empty one between the two slashes, which ends it with
  // false. For "/a/" the last start equals the size; substr allows that and gives an empty piece,
  // so a trailing separator is refused the same way.
  for (std::size_t start = 1;;) {
    const std::size_t end = text.find('/', start);
    const std::string_view piece =
        end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

// The view returned points into `path` and lives no longer than its text. With dir "/d/orvik" (8
// characters), "/d/orvik/a/b" has its '/' at index 8 and gives "a/b", while "/d/orvik2/a" has '2'
// there and gives none.
std::optional<std::string_view> plain_rest_below(std::string_view path, std::string_view dir) {
  // The size is tested first, which keeps path[dir.size()] in range. The + 1 also turns away `dir`
  // itself and `dir` with nothing but a separator after it.
  if (path.size() <= dir.size() + 1 || !path.starts_with(dir) || path[dir.size()] != '/') {
    return std::nullopt;
  }
  // A matching prefix isn't enough: "/d/orvik/../x" starts with "/d/orvik" but lies outside it, so
  // the whole path is checked for "..".
  if (!plain_absolute(dir) || !plain_absolute(path)) return std::nullopt;
  return path.substr(dir.size() + 1);
}

// Most paths shown lie plainly below the data folder: their rest needs no paths built.
bool InstanceLibrary::plain_short_path_into(std::string& out, std::string_view path) const {
  // On false `out` is left untouched, and the caller goes on to other_short_path_into.
  if (!store) return false;
  const std::optional<std::string_view> rest = plain_rest_below(path, store->data_dir().native());
  if (!rest) return false;
  format::lossy_utf8_into(out, *rest);
  return true;
}

void InstanceLibrary::other_short_path_into(std::string& out, const fs::path& path) const {
  if (store && path.is_absolute()) {
    // This compares components only; the disk isn't read and no link is followed.
    fs::path rest = path.lexically_relative(store->data_dir());
    // An empty result means no relative path exists, a leading ".." means the path lies elsewhere
    // ("/d/other" against "/d/orvik" gives "../other"), and "." is the data folder itself. All
    // three are shown by home_relative instead.
    bool below = !rest.empty() && *rest.begin() != ".." && rest != ".";
    if (below) {
      out = format::path_text(rest);
      return;
    }
  }
  out = format::home_relative(path);
}

void InstanceLibrary::short_path_into(std::string& out, const fs::path& path) const {
  if (!plain_short_path_into(out, path.native())) other_short_path_into(out, path);
}

void InstanceLibrary::short_path_text_into(std::string& out, std::string_view path) const {
  if (!plain_short_path_into(out, path)) other_short_path_into(out, fs::path(path));
}

void InstanceLibrary::short_folder_into(std::string& out, const Instance& instance) const {
  short_path_into(out,
                  instance.config.game_folder ? *instance.config.game_folder : instance.folder);
}

namespace {

Notice plain(std::string text) {
  return Notice{std::move(text), false};
}

// The folder's own name when it is UTF-8 and a valid instance name.
std::optional<InstanceName> name_of_folder(const fs::path& folder) {
  const fs::path last = folder.filename();
  // File names on Linux may hold any bytes, so the encoding is checked before the text is tried as
  // a name.
  if (!format::is_utf8(last.native())) return std::nullopt;
  auto name = InstanceName::from_str(last.native());
  if (!name) return std::nullopt;
  return *name;
}

// An instance without an outside game folder links to nothing, not even to its own folder.
bool links_to(const Instance& instance, const fs::path& folder) {
  return instance.config.game_folder &&
         instances::same_folder(*instance.config.game_folder, folder);
}

}  // namespace

InstanceLibrary::InstanceLibrary(const std::optional<fs::path>& data_dir) {
  if (data_dir) store.emplace(*data_dir);
}

// Dereferences the store unchecked: callers must have tested it first, as note_deleted and
// adopt_steam_install do.
fs::path InstanceLibrary::marker_path() const {
  return store->data_dir() / kSteamInstanceRemoved;
}

void InstanceLibrary::refresh(Activity& activity) {
  if (!store) return;
  auto listed = store->list();
  if (!listed) {
    activity.notice(
        Notice::failure(fmt::format("Couldn't list instances: {}", listed.error().message())));
    return;
  }
  // Replaces every row, so pointers and references into the old list are invalid from here on.
  instances = std::move(*listed);
}

const Instance* InstanceLibrary::find(const InstanceName& name) const {
  for (const InstanceEntry& entry : instances) {
    // A broken folder is listed as an error and has no name to compare, so it is passed over.
    if (entry && entry->name == name) return &*entry;
  }
  return nullptr;
}

std::optional<Notice> InstanceLibrary::create(const std::optional<InstanceName>& name,
                                              const gd::CatalogEntry& release, bool linked,
                                              Activity& activity) {
  if (!store) return std::nullopt;
  std::optional<InstanceName> chosen = name;
  if (!chosen) {
    InstanceName base = version_name(release.version);
    chosen = store->free_name(base);
    if (!chosen) {
      refresh(activity);
      return Notice::failure(fmt::format("Every name for {} is taken", base));
    }
  }
  InstanceConfig config;
  config.version = release.version;
  config.platform = release.platform;
  config.linked = linked;
  // Settling is an argument and so is complete before once_settled can call the lambda. `chosen`
  // holds a name on every path that gets here.
  auto created =
      once_settled(settle_cut_rename(activity), [&] { return store->create(*chosen, config); });
  Notice outcome = created ? plain(fmt::format("Created \"{}\"", created->name))
                           : Notice::failure(fmt::format("Couldn't create the instance: {}",
                                                         created.error().message()));
  // The list is reread after a failure as well. Should that listing fail, its notice is queued on
  // its own, beside the outcome returned here.
  refresh(activity);
  return outcome;
}

std::optional<Notice> InstanceLibrary::add_existing(const fs::path& folder,
                                                    const std::optional<InstanceName>& name,
                                                    Activity& activity) {
  if (!store) return std::nullopt;
  // Recognition comes before anything is changed: a folder that holds no known install leaves the
  // store and the list as they were.
  auto recognized = instances::recognize_install(folder);
  if (!recognized) {
    return Notice::failure(fmt::format("Couldn't add it: {}", recognized.error().message()));
  }
  // A given name wins, then the folder's, then the version. Unlike in create, a given name also
  // goes through free_name, so the instance may end up called something else than was asked.
  InstanceName base =
      name ? *name : name_of_folder(folder).value_or(version_name(recognized->version));
  std::optional<InstanceName> free = store->free_name(base);
  if (!free) return Notice::failure(fmt::format("Every name for {} is taken", base));
  auto created =
      once_settled(settle_cut_rename(activity), [&] { return store->create(*free, *recognized); });
  // Names the instance as the store created it, since free_name may have changed the name asked
  // for.
  Notice outcome =
      created ? plain(fmt::format("Added \"{}\" ({}) at {}", created->name, recognized->version,
                                  format::home_relative(folder)))
              : Notice::failure(fmt::format("Couldn't add it: {}", created.error().message()));
  refresh(activity);
  return outcome;
}

std::optional<Notice> InstanceLibrary::rename(const InstanceName& from, const InstanceName& to,
                                              Activity& activity) {
  if (!store) return std::nullopt;
  auto renamed = once_settled(settle_cut_rename(activity), [&] { return store->rename(from, to); });
  // The names in the second branch come from the error, not from the arguments: the error may be
  // that of an earlier rename which settling couldn't complete.
  if (renamed) {
    renames_done.push_back({from, to});
  } else if (const auto* behind =
                 std::get_if<instances::InstanceError::BackupsLeftBehind>(&renamed.error().value)) {
    // The instance has its new name already; only its backups wait for the next start.
    renames_done.push_back({behind->from, behind->to});
  }
  // A rename whose backups stayed behind is told as a failure, although the instance already goes
  // by its new name.
  Notice outcome =
      !renamed ? Notice::failure(fmt::format("Couldn't rename: {}", renamed.error().message()))
      : renamed->set_aside ? plain(fmt::format("Renamed \"{}\" to \"{}\". {}", from, to,
                                               set_aside_text(to, *renamed->set_aside)))
                           : plain(fmt::format("Renamed \"{}\" to \"{}\"", from, to));
  refresh(activity);
  return outcome;
}

void InstanceLibrary::finish_cut_rename(Activity& activity, CutRenameFailure failure) {
  if (!store) return;
  auto settled = settle_cut_rename(activity);
  // Success needs no words here, as settle_cut_rename has already told what it finished or undid.
  // Having nothing to finish is success too.
  if (settled) return;
  std::string text =
      fmt::format("Couldn't finish renaming an instance: {}", settled.error().message());
  if (failure == CutRenameFailure::Notice) {
    activity.notice(Notice::failure(std::move(text)));
  } else {
    activity.push_log(std::move(text));
  }
}

std::expected<void, instances::InstanceError> InstanceLibrary::settle_cut_rename(
    Activity& activity) {
  // Without a store nothing can be cut short, so this counts as settled.
  if (!store) return {};
  using Outcome = instances::CutRename::Outcome;
  // The result has three layers: an error, an empty optional when no rename was pending, or the
  // cut rename with its outcome.
  auto cut = store->finish_rename();
  if (!cut) {
    if (const auto* behind =
            std::get_if<instances::InstanceError::BackupsLeftBehind>(&cut.error().value)) {
      // Called by its new name already: the settings follow now, the backups once they can.
      renames_done.push_back({behind->from, behind->to});
    }
    // The failure is returned even when the rename was noted above, so the change waiting in
    // once_settled is still refused.
    return std::unexpected(std::move(cut.error()));
  }
  if (!*cut) return {};
  const instances::CutRename& r = **cut;
  // All three outcomes return success, so a waiting change goes ahead after any of them. Only
  // Finished is noted in `renames_done`: in the other two cases the settings have no new name to
  // follow.
  switch (r.outcome) {
    case Outcome::Finished:
      renames_done.push_back({r.from, r.to});
      // Backups that were moved elsewhere deserve a toast; a plain finish goes to the log alone.
      if (r.set_aside) {
        activity.notice(plain(fmt::format("Finished renaming \"{}\" to \"{}\". {}", r.from, r.to,
                                          set_aside_text(r.to, *r.set_aside))));
      } else {
        activity.push_log(fmt::format("Finished renaming \"{}\" to \"{}\"", r.from, r.to));
      }
      break;
    case Outcome::Undone:
      activity.push_log(
          fmt::format("Renaming \"{}\" to \"{}\" was cut short: it keeps its name", r.from, r.to));
      break;
    case Outcome::Unclear:
      activity.notice(Notice::failure(
          fmt::format("Renaming \"{}\" to \"{}\" was cut short, and Orvik found both folders or "
                      "neither, so it moved no backups",
                      r.from, r.to)));
      break;
  }
  return {};
}

std::optional<Notice> InstanceLibrary::delete_instance(const InstanceName& name,
                                                       Activity& activity) {
  if (!store) return std::nullopt;
  auto deleted =
      once_settled(settle_cut_rename(activity), [&] { return store->delete_instance(name); });
  Notice outcome =
      deleted ? plain(fmt::format("Deleted \"{}\"", name))
              : Notice::failure(fmt::format("Couldn't delete: {}", deleted.error().message()));
  refresh(activity);
  return outcome;
}

std::optional<Notice> InstanceLibrary::set_linked(const InstanceName& name, bool linked,
                                                  Activity& activity) {
  // Unlike create, rename and delete, this doesn't settle a cut rename first, so a failed settling
  // can't hold it back.
  if (!store) return std::nullopt;
  auto changed = store->set_linked(name, linked);
  Notice outcome =
      !changed
          ? Notice::failure(fmt::format("Couldn't change the save: {}", changed.error().message()))
      : linked ? plain(fmt::format("\"{}\" uses your main save now", name))
               : plain(fmt::format("\"{}\" uses a per-instance save now", name));
  refresh(activity);
  return outcome;
}

void InstanceLibrary::note_deleted(const InstanceName& name,
                                   const std::optional<fs::path>& steam_install) {
  // Needs the row still listed: once delete_instance has reread the list, find gives null and no
  // marker would be written.
  const Instance* instance = find(name);
  if (!instance || !steam_install || !store) return;
  if (!links_to(*instance, *steam_install)) return;
  // Without the marker the next start adopts the Steam copy again: annoying, not harmful.
  (void)orvik::fs::write_atomic(marker_path(), "");
}

void InstanceLibrary::refresh_found(const std::optional<fs::path>& steam_install) {
  // The Steam install goes first: of two finds in the same folder the earlier one is kept.
  std::vector<fs::path> roots;
  if (steam_install) roots.push_back(*steam_install);
  for (fs::path& folder : search_folders(platform::home_dir())) roots.push_back(std::move(folder));

  std::vector<FoundInstall> result;
  for (const fs::path& root : roots) {
    std::vector<fs::path> candidates = instances::subfolders(root);
    // Sorted before the root is put in front, so the root is tried first and its subfolders follow
    // in path order, whatever order the disk lists them in.
    std::ranges::sort(candidates);
    candidates.insert(candidates.begin(), root);
    for (const fs::path& candidate : candidates) {
      auto recognized = instances::recognize_install(candidate);
      if (!recognized) continue;
      // The game folder may differ from the folder searched. Duplicates are judged by the game
      // folder, so two candidates that lead to one game make one entry.
      fs::path folder = recognized->game_folder.value_or(candidate);
      bool seen = std::ranges::any_of(
          result, [&](const FoundInstall& f) { return instances::same_folder(f.folder, folder); });
      if (!seen) result.push_back(FoundInstall{std::move(folder), std::move(*recognized)});
    }
  }

  // Compares with the list as last read; it isn't reread here.
  std::erase_if(result, [&](const FoundInstall& f) {
    return std::ranges::any_of(
        instances, [&](const InstanceEntry& entry) { return entry && links_to(*entry, f.folder); });
  });
  found = std::move(result);
}

void InstanceLibrary::adopt_steam_install(const std::optional<fs::path>& steam_install,
                                          Activity& activity) {
  if (!store || !steam_install) return;
  // Checked here although add_existing checks again: there a folder that isn't recognized would
  // bring up a failure notice, here it is passed over silently.
  if (!instances::recognize_install(*steam_install)) return;
  // Only the marker's existence counts; note_deleted writes it empty.
  if (orvik::fs::exists(marker_path())) return;
  bool in_use = std::ranges::any_of(instances, [&](const InstanceEntry& entry) {
    return entry && links_to(*entry, *steam_install);
  });
  if (in_use) return;

  // When "Steam" is taken, add_existing picks another free name, which is why the result is looked
  // up again below.
  std::optional<Notice> outcome =
      add_existing(*steam_install, *InstanceName::from_str(kSteamInstanceName), activity);
  if (!outcome) return;
  // The short notice only when the copy really became "Steam": an older instance of that
  // name would otherwise lend the notice its version.
  const Instance* steam = find(*InstanceName::from_str(kSteamInstanceName));
  if (!outcome->failed && steam && links_to(*steam, *steam_install)) {
    activity.notice(plain(fmt::format("Added Steam ({})", steam->config.version)));
    return;
  }
  // Reached on failure or under another name: the notice of add_existing then tells the reason, or
  // the name and place.
  activity.notice(std::move(*outcome));
}

}  // namespace orvik::app
