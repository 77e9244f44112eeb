#include "instances/instance_store.h"

#include <algorithm>

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "gd/build_timestamp.h"
#include "instances/existing_install.h"
#include "instances/save_backup.h"
#include "paths.h"

namespace orvik::instances {
namespace {

constexpr std::string_view kConfigFile = "instance.txt";
constexpr std::string_view kTempSuffix = ".orvik-partial";

std::unexpected<InstanceError> io_error(std::string verb, std::filesystem::path path,
                                        std::error_code error) {
  return std::unexpected(InstanceError{InstanceError::Io{std::move(verb), std::move(path), error}});
}

// Anything at the path (a file, a folder, a link, even a broken one) takes its name. A path
// that can't be looked at is not taken: the step that uses it reports the real problem.
bool taken(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

// Instance files are replaced whole through a temporary sibling, so a crash never leaves a
// half-written one that would make the instance unreadable.
std::expected<void, std::error_code> write_config(const std::filesystem::path& folder,
                                                  const InstanceConfig& config) {
  TRY(fs::write_atomic(folder / kConfigFile, config.to_text(), kTempSuffix), fs::error_code);
  return {};
}

void remove_quietly(const std::filesystem::path& path) {
  (void)fs::remove_all(path);
}

// [SECTION] The rename journal

// A rename moves up to three folders: the older backups kept under the new name aside, the
// instance's folder, then its backups. No two renames are one step, so the journal says what is
// under way until the last is done, and the next start finishes or undoes it from there.
constexpr std::string_view kRenameJournal = "instance-rename.lock";
constexpr std::string_view kMoveAsideVerb = "move aside the older backups in";
constexpr std::string_view kMoveBackVerb = "move back the older backups in";
constexpr std::string_view kMoveBackupsVerb = "move the backups in";

struct RenameJournal {
  InstanceName from;
  InstanceName to;
  std::optional<std::string> aside;  // a folder of DataDir::set_aside_backups_dir
};

std::string journal_text(const RenameJournal& journal) {
  std::string text = fmt::format("from {}\nto {}\n", journal.from, journal.to);
  if (journal.aside) text += fmt::format("aside {}\n", *journal.aside);
  return text;
}

// One folder name, which is all a rename writes there: nothing read back reaches elsewhere.
bool plain_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         format::is_utf8(name);
}

std::optional<RenameJournal> parse_journal(std::string_view text) {
  std::optional<InstanceName> from;
  std::optional<InstanceName> to;
  std::optional<std::string> aside;
  bool bad = false;
  format::Lines lines(text);
  for (std::string_view line; lines.next(line);) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (key == "from" || key == "to") {
      auto name = InstanceName::from_str(value);
      if (!name) bad = true;
      (key == "from" ? from : to) = name ? std::optional(*name) : std::nullopt;
    } else if (key == "aside") {
      if (!plain_folder_name(value)) bad = true;
      aside = std::string(value);
    }
  }
  if (bad || !from || !to) return std::nullopt;
  return RenameJournal{std::move(*from), std::move(*to), std::move(aside)};
}

// The backups already kept under a name go to a folder of that name, or the first of
// "name (2)", "name (3)" … that is free.
std::optional<std::string> free_aside_name(const std::filesystem::path& dir,
                                           const InstanceName& name) {
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = n == 1 ? name.as_str() : fmt::format("{} ({})", name, n);
    if (!taken(dir / candidate)) return candidate;
  }
  return std::nullopt;
}

// The name an entry moved into `into` takes: its own when free. A backup made under the new name
// since may hold it already: then the next free stamp after its own, with its version, so that
// none is written over and the list keeps its order by time.
std::optional<std::string> merged_name(const std::filesystem::path& into, const std::string& name) {
  if (!taken(into / name)) return name;
  const std::size_t hyphen = name.find('-');
  const std::optional<save_backup::Stamp> stamp = save_backup::stamp_of(name);
  for (unsigned n = 1; n < 1000; ++n) {
    std::string candidate = stamp && hyphen != std::string::npos
                                ? save_backup::detail::folder_name(
                                      *stamp + n, std::string_view(name).substr(hyphen + 1))
                                : fmt::format("{} ({})", name, n + 1);
    if (!taken(into / candidate)) return candidate;
  }
  return std::nullopt;
}

// Puts what `from` holds into `into` and removes `from`: one rename when `into` is free, else one
// per entry, so that a kill leaves every backup whole in one folder or the other and the next
// call goes on from there. A missing `from` has nothing left to move.
std::expected<void, orvik::fs::IoError> merge_backups(const std::filesystem::path& from,
                                                      const std::filesystem::path& into) {
  if (!taken(from)) return {};
  if (!taken(into)) return fs::rename(from, into);
  std::error_code ec;
  // Entries are moved out of a real folder only: through a link they would come from elsewhere.
  if (std::filesystem::symlink_status(from, ec).type() != std::filesystem::file_type::directory) {
    return std::unexpected(
        orvik::fs::os_error(ec ? ec : std::make_error_code(std::errc::not_a_directory)));
  }
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(from, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().native());
  }
  if (ec) return std::unexpected(orvik::fs::os_error(ec));
  std::ranges::sort(names);
  for (const std::string& name : names) {
    std::optional<std::string> free = merged_name(into, name);
    if (!free)
      return std::unexpected(orvik::fs::os_error(std::make_error_code(std::errc::file_exists)));
    TRY(fs::rename(from / name, into / *free));
  }
  return fs::remove(from);
}

}  // namespace

std::filesystem::path InstanceStore::rename_journal() const {
  return data_dir_ / kRenameJournal;
}

std::expected<std::vector<std::expected<Instance, InstanceError>>, InstanceError>
InstanceStore::list() const {
  auto dir = instances_dir();
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec == std::errc::no_such_file_or_directory) return {};
  std::vector<std::filesystem::path> folders;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code type_error;
    if (it->is_directory(type_error)) folders.push_back(it->path());
  }
  if (ec) return io_error("read", dir, ec);
  // Byte order of the names: every path has the same parent.
  std::ranges::sort(folders, [](const auto& a, const auto& b) { return a.native() < b.native(); });
  std::vector<std::expected<Instance, InstanceError>> out;
  out.reserve(folders.size());
  for (const auto& folder : folders) out.push_back(load_folder(folder));
  return out;
}

std::expected<Instance, InstanceError> InstanceStore::load_folder(
    const std::filesystem::path& folder) const {
  auto name = InstanceName::from_str(format::path_text(folder.filename()));
  if (!name) {
    return std::unexpected(
        InstanceError{InstanceError::NotAnInstance{folder, ParseError(name.error())}});
  }
  return load(*name);
}

std::expected<Instance, InstanceError> InstanceStore::load(const InstanceName& name) const {
  auto folder = folder_of(name);
  auto file = folder / kConfigFile;
  auto text = fs::read_own_file(file);
  if (!text) {
    if (text.error().code == std::errc::no_such_file_or_directory &&
        !orvik::fs::is_folder(folder)) {
      return std::unexpected(InstanceError{InstanceError::NotFound{name}});
    }
    return io_error("read", file, text.error().code);
  }
  if (!format::is_utf8(*text)) {
    return io_error("read", file, std::make_error_code(std::errc::illegal_byte_sequence));
  }
  auto config = InstanceConfig::from_text(*text);
  if (!config)
    return std::unexpected(InstanceError{InstanceError::BadConfig{name, config.error()}});

  // An imported install may have been updated outside the launcher: trust the executable.
  // 2.011 and 2.020 are one executable, so either configured version stands for that stamp.
  if (config->game_folder) {
    auto found = recognize_install(*config->game_folder);
    if (found && found->version != config->version &&
        !(found->platform == gd::GdPlatform::Windows &&
          gd::share_build_timestamp(found->version, config->version))) {
      config->version = found->version;
      (void)write_config(folder, *config);  // best effort; memory holds the right version
    }
  }
  return Instance::make(name, std::move(*config), std::move(folder));
}

std::expected<Instance, InstanceError> InstanceStore::create(const InstanceName& name,
                                                             const InstanceConfig& config) const {
  // Refused before anything is written: the folder would come back under another name.
  if (config.game_folder && !format::is_utf8(config.game_folder->native())) {
    return std::unexpected(InstanceError{InstanceError::NotUtf8Folder{*config.game_folder}});
  }
  // A rename still under way may have left backups under this very name.
  TRY(settle_rename());
  if (auto made = fs::make_dirs(instances_dir()); !made) {
    return io_error("create the folder", instances_dir(), made.error().code);
  }

  auto folder = folder_of(name);
  if (auto made = fs::make_dir(folder); !made) {
    if (made.error().code == std::errc::file_exists) {
      return std::unexpected(InstanceError{InstanceError::Exists{name}});
    }
    return io_error("create the folder", folder, made.error().code);
  }
  Instance instance = Instance::make(name, config, folder);

  std::vector<std::filesystem::path> subfolders;
  if (!config.game_folder) subfolders.push_back(folder / "game");
  subfolders.push_back(folder / "save");
  for (const auto& sub : subfolders) {
    if (auto made = fs::make_dir(sub); !made) {
      remove_quietly(folder);
      return io_error("create the folder", sub, made.error().code);
    }
  }
  if (auto written = write_config(folder, config); !written) {
    remove_quietly(folder);
    return io_error("write", folder / kConfigFile, written.error());
  }
  return instance;
}

std::expected<Renamed, InstanceError> InstanceStore::rename(const InstanceName& from,
                                                            const InstanceName& to) const {
  TRY(settle_rename());
  Instance loaded = TRY(load(from));
  auto target = folder_of(to);
  if (taken(target)) return std::unexpected(InstanceError{InstanceError::Exists{to}});
  const DataDir data{data_dir_};
  const std::filesystem::path backups = data.own_save_backups_dir(from);
  const std::filesystem::path target_backups = data.own_save_backups_dir(to);
  // Backups of a save the instance doesn't play on now are its own all the same: they go too.
  const bool carries = taken(backups);
  const bool clears = taken(target_backups);
  if (!carries && !clears) {
    // One rename: a kill leaves the instance under one name or the other, whole.
    if (auto moved = fs::rename(loaded.folder, target); !moved) {
      return io_error("rename", loaded.folder, moved.error().code);
    }
    return Renamed{Instance::make(to, std::move(loaded.config), std::move(target)), std::nullopt};
  }

  RenameJournal journal{from, to, std::nullopt};
  const std::filesystem::path aside_dir = data.set_aside_backups_dir();
  if (clears) {
    journal.aside = free_aside_name(aside_dir, to);
    if (!journal.aside) {
      return io_error(std::string(kMoveAsideVerb), target_backups,
                      std::make_error_code(std::errc::file_exists));
    }
  }
  const std::filesystem::path journal_path = rename_journal();
  if (auto written = fs::write_atomic(journal_path, journal_text(journal), ".partial"); !written) {
    return io_error("write", journal_path, written.error().code);
  }
  // Once every move is done or taken back; a journal that stays is settled by the next call.
  const auto drop_journal = [&] { (void)fs::remove(journal_path); };

  std::optional<std::filesystem::path> aside;
  if (clears) {
    aside = aside_dir / *journal.aside;
    auto moved = fs::make_dirs(aside_dir);
    if (moved) moved = fs::rename(target_backups, *aside);
    if (!moved) {
      drop_journal();
      return io_error(std::string(kMoveAsideVerb), target_backups, moved.error().code);
    }
  }
  const auto put_aside_back = [&] { return !aside || fs::rename(*aside, target_backups); };
  if (auto moved = fs::rename(loaded.folder, target); !moved) {
    if (put_aside_back()) drop_journal();
    return io_error("rename", loaded.folder, moved.error().code);
  }
  if (carries) {
    if (auto moved = fs::rename(backups, target_backups); !moved) {
      // Taken back, so no instance goes without its backups; what can't be is finished later.
      if (!fs::rename(target, loaded.folder)) {
        return std::unexpected(
            InstanceError{InstanceError::BackupsLeftBehind{from, to, backups, moved.error().code}});
      }
      if (put_aside_back()) drop_journal();
      return io_error(std::string(kMoveBackupsVerb), backups, moved.error().code);
    }
  }
  drop_journal();
  return Renamed{Instance::make(to, std::move(loaded.config), std::move(target)), aside};
}

std::expected<void, InstanceError> InstanceStore::settle_rename() const {
  if (taken(rename_journal())) TRY(finish_rename());
  return {};
}

std::expected<std::optional<CutRename>, InstanceError> InstanceStore::finish_rename() const {
  const std::filesystem::path journal_path = rename_journal();
  auto text = fs::read_own_file(journal_path);
  if (!text) {
    if (text.error().code == std::errc::no_such_file_or_directory) return std::nullopt;
    return io_error("read", journal_path, text.error().code);
  }
  // Left as it is: what it would say is lost, and nothing is moved on a guess.
  auto journal = parse_journal(*text);
  if (!journal) return io_error("read", journal_path, std::make_error_code(std::errc::bad_message));

  const DataDir data{data_dir_};
  const std::filesystem::path backups = data.own_save_backups_dir(journal->from);
  const std::filesystem::path target_backups = data.own_save_backups_dir(journal->to);
  std::optional<std::filesystem::path> aside;
  if (journal->aside) aside = data.set_aside_backups_dir() / *journal->aside;
  const bool renamed = taken(folder_of(journal->to));
  const bool kept = taken(folder_of(journal->from));
  CutRename out{journal->from, journal->to, CutRename::Outcome::Unclear, std::nullopt};
  // Backups made under the new name since the cut (a Play of the renamed instance) stay beside
  // the ones that follow it; the journal goes only once none is left under the other name.
  if (renamed && !kept) {
    if (auto moved = merge_backups(backups, target_backups); !moved) {
      return std::unexpected(InstanceError{InstanceError::BackupsLeftBehind{
          journal->from, journal->to, backups, moved.error().code}});
    }
    out.outcome = CutRename::Outcome::Finished;
    if (aside && taken(*aside)) out.set_aside = aside;
  } else if (kept && !renamed) {
    if (aside) {
      if (auto moved = merge_backups(*aside, target_backups); !moved) {
        return io_error(std::string(kMoveBackVerb), *aside, moved.error().code);
      }
    }
    out.outcome = CutRename::Outcome::Undone;
  }
  if (auto removed = fs::remove(journal_path); !removed) {
    return io_error("delete", journal_path, removed.error().code);
  }
  return out;
}

std::expected<void, InstanceError> InstanceStore::delete_instance(const InstanceName& name) const {
  TRY(settle_rename());
  auto folder = folder_of(name);
  if (!orvik::fs::is_folder(folder))
    return std::unexpected(InstanceError{InstanceError::NotFound{name}});
  if (auto removed = fs::remove_all(folder); !removed) {
    return io_error("delete", folder, removed.error().code);
  }
  return {};
}

std::expected<Instance, InstanceError> InstanceStore::set_linked(const InstanceName& name,
                                                                 bool linked) const {
  Instance loaded = TRY(load(name));
  InstanceConfig config = std::move(loaded.config);
  config.linked = linked;
  if (auto written = write_config(loaded.folder, config); !written) {
    return io_error("write", loaded.folder / kConfigFile, written.error());
  }
  return Instance::make(name, std::move(config), std::move(loaded.folder));
}

std::optional<InstanceName> InstanceStore::free_name(const InstanceName& base) const {
  if (!taken(folder_of(base))) return base;
  for (std::uint64_t n = 2;; ++n) {
    auto candidate = InstanceName::from_str(fmt::format("{} ({})", base, n));
    if (!candidate) return std::nullopt;
    if (!taken(folder_of(*candidate))) return std::move(*candidate);
  }
}

}  // namespace orvik::instances
