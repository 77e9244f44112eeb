#include "instances/save_backup.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"
#include "platform/fd.h"

namespace orvik::instances::save_backup {
namespace {

// [SECTION] Names and stamps

constexpr Stamp kDayMs = 86'400'000;
constexpr Stamp kWeekMs = 7 * kDayMs;
constexpr std::size_t kKeepNewest = 10;
// Names taken by stray folders are skipped; a clash this many times over means something else.
constexpr int kNameAttempts = 1000;

std::string to_decimal(Stamp value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Like the last component of a path written with a trailing separator ("a/b/" names b).
std::optional<std::string> last_component(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();
  if (name.empty() || name == "..") return std::nullopt;
  return name.native();
}

std::string version_part(std::string_view name) {
  std::size_t hyphen = name.find('-');
  return hyphen == std::string_view::npos ? std::string() : std::string(name.substr(hyphen + 1));
}

Stamp now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<Stamp>(ms);
}

// [SECTION] Listing

template <class Keep>
std::expected<std::vector<fs::path>, IoError> entries_of(const fs::path& folder, Keep keep) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return found;
    return std::unexpected(orvik::fs::os_error(ec));
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code status_ec;
    fs::file_status status = it->symlink_status(status_ec);
    if (!status_ec && keep(status.type(), it->path().filename().native())) {
      found.push_back(it->path());
    }
  }
  // An entry that fails to read ends the listing; what was read stays usable.
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return found;
}

// [SECTION] The repeat check

// Compares two files chunk by chunk so that a large save is never held twice in memory.
std::expected<bool, IoError> same_bytes(const fs::path& a, const fs::path& b) {
  platform::FileDescriptor fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fa) return std::unexpected(orvik::fs::os_error(errno));
  platform::FileDescriptor fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fb) return std::unexpected(orvik::fs::os_error(errno));
  constexpr std::size_t kChunk = 1 << 16;
  std::string ba(kChunk, '\0');
  std::string bb(kChunk, '\0');
  auto fill = [](int fd, std::string& buffer) -> std::expected<std::size_t, IoError> {
    std::size_t got = 0;
    while (got < buffer.size()) {
      const std::size_t n = TRY(platform::read_some(fd, std::span(buffer).subspan(got)),
                                [](std::error_code error) { return orvik::fs::os_error(error); });
      if (n == 0) break;
      got += n;
    }
    return got;
  };
  for (;;) {
    const std::size_t na = TRY(fill(fa.get(), ba));
    const std::size_t nb = TRY(fill(fb.get(), bb));
    if (na != nb || std::string_view(ba).substr(0, na) != std::string_view(bb).substr(0, nb)) {
      return false;
    }
    if (na < kChunk) return true;
  }
}

std::expected<bool, IoError> holds_same_save(const std::vector<fs::path>& files,
                                             const fs::path& backup) {
  const std::vector<fs::path> backed_up = TRY(save_files(backup));
  if (backed_up.size() != files.size()) return false;
  for (const fs::path& file : files) {
    if (file.filename().empty()) return false;
    fs::path other = backup / file.filename();
    struct stat sa {
    }, sb{};
    if (::stat(file.c_str(), &sa) != 0 || ::stat(other.c_str(), &sb) != 0) return false;
    if (sa.st_size != sb.st_size) return false;
    if (!TRY(same_bytes(file, other))) return false;
  }
  return true;
}

// [SECTION] Restoring

std::string plan_text(const Contents& contents) {
  std::string text = "orvik restore plan\n";
  for (const auto& [name, bytes] : contents) {
    text += name;
    text.push_back('\0');
  }
  return text;
}

std::expected<std::vector<std::string>, IoError> parse_plan(std::string_view text,
                                                            const fs::path& plan) {
  constexpr std::string_view kHeader = "orvik restore plan\n";
  if (!text.starts_with(kHeader) || (text.size() > kHeader.size() && !text.ends_with('\0'))) {
    return std::unexpected(orvik::fs::error_with_text(
        std::errc::bad_message, fmt::format("bad restore plan {}", format::path_text(plan))));
  }
  text.remove_prefix(kHeader.size());
  std::vector<std::string> names;
  while (!text.empty()) {
    std::size_t end = text.find('\0');
    names.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return names;
}

fs::path staging_path(const fs::path& save, std::string_view name) {
  return save / (std::string(name) + std::string(detail::kStagingSuffix));
}

// Whether the player's game wrote the file after the plan was written: then it holds the save's
// newest state, which a restore finished late must not replace.
bool written_after(const fs::path& file, const timespec& plan_written) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return false;
  return st.st_mtim.tv_sec != plan_written.tv_sec ? st.st_mtim.tv_sec > plan_written.tv_sec
                                                  : st.st_mtim.tv_nsec > plan_written.tv_nsec;
}

// Past the plan's commit point: every step here can be repeated until it all went through.
// `plan_written` is the plan's time when an earlier run left it, and the game may have run since.
std::expected<void, IoError> apply_plan(const fs::path& save, const std::vector<std::string>& names,
                                        const std::optional<timespec>& plan_written) {
  const auto newer = [&](const fs::path& file) {
    return plan_written && written_after(file, *plan_written);
  };
  for (const std::string& name : names) {
    fs::path staged = staging_path(save, name);
    struct stat st {};
    if (::lstat(staged.c_str(), &st) != 0) continue;  // already in place
    if (newer(save / name)) {
      TRY(orvik::fs::remove(staged));
    } else {
      TRY(orvik::fs::rename(staged, save / name));
    }
  }
  for (const fs::path& file : TRY(save_files(save))) {
    if (std::find(names.begin(), names.end(), file.filename().native()) != names.end()) continue;
    if (newer(file)) continue;
    TRY(orvik::fs::remove(file));
  }
  return orvik::fs::remove(save / detail::kPlanName);
}

// Staged files of a restore that never committed; the save itself was not touched.
void discard_staged(const fs::path& save) {
  auto staged = entries_of(save, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::regular && name.ends_with(detail::kStagingSuffix) &&
           is_save_file_name(name.substr(0, name.size() - detail::kStagingSuffix.size()));
  });
  if (!staged) return;
  for (const fs::path& file : *staged) (void)orvik::fs::remove(file);
}

bool restorable_name(std::string_view name) {
  return is_save_file_name(name) && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

// [SECTION] Public functions

bool is_save_file_name(std::string_view name) {
  return name.starts_with("CC") && name.ends_with(".dat");
}

std::expected<std::vector<fs::path>, IoError> save_files(const fs::path& folder) {
  return entries_of(folder, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::regular && is_save_file_name(name);
  });
}

std::expected<std::vector<fs::path>, IoError> backup_folders(const fs::path& backups) {
  return entries_of(backups, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::directory && !name.starts_with(detail::kUnfinishedPrefix);
  });
}

void discard_unfinished(const fs::path& backups) {
  auto unfinished = entries_of(backups, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::directory && name.starts_with(detail::kUnfinishedPrefix);
  });
  if (!unfinished) return;
  for (const fs::path& folder : *unfinished) (void)orvik::fs::remove_all(folder);
}

void discard_unfinished_below(const fs::path& auto_backups) {
  discard_unfinished(auto_backups / "main-save");
  auto instances = entries_of(auto_backups / "instances", [](fs::file_type type, std::string_view) {
    return type == fs::file_type::directory;
  });
  if (!instances) return;
  for (const fs::path& backups : *instances) discard_unfinished(backups);
}

std::optional<Stamp> stamp_of(const fs::path& folder) {
  std::optional<std::string> name = last_component(folder);
  if (!name || !format::is_utf8(*name)) return std::nullopt;
  std::string_view digits(*name);
  digits = digits.substr(0, digits.find('-'));
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  constexpr Stamp kMax = ~Stamp{0};
  Stamp value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    Stamp digit = static_cast<Stamp>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::expected<std::optional<fs::path>, IoError> back_up_save(const fs::path& save,
                                                             const fs::path& backups,
                                                             const gd::GdVersion& version) {
  return detail::back_up_save_at(save, backups, fmt::format("{}", version), now_ms());
}

namespace {

// The backup a subfolder holds: none unless its name has a stamp that fits and a hyphen.
std::optional<SaveBackup> backup_in(const fs::path& folder) {
  std::optional<Stamp> stamp = stamp_of(folder);
  std::optional<std::string> name = last_component(folder);
  if (!stamp || *stamp > Stamp{UINT64_MAX} || !name || !format::is_utf8(*name) ||
      name->find('-') == std::string::npos) {
    return std::nullopt;
  }
  BackupTime time{BackupTime::duration(static_cast<std::uint64_t>(*stamp))};
  return SaveBackup{folder, version_part(*name), time};
}

}  // namespace

std::expected<std::vector<SaveBackup>, IoError> list_backups(const fs::path& backups) {
  const std::vector<fs::path> folders = TRY(backup_folders(backups));
  std::vector<SaveBackup> listed;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (std::optional<SaveBackup> backup = backup_in(*it)) listed.push_back(std::move(*backup));
  }
  return listed;
}

bool has_backup(const fs::path& backups) {
  std::error_code ec;
  fs::directory_iterator it(backups, ec);
  if (ec) return false;
  // As the listing reads: an entry that fails to read ends it.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code status_ec;
    const fs::file_status status = it->symlink_status(status_ec);
    if (!status_ec && status.type() == fs::file_type::directory && backup_in(it->path())) {
      return true;
    }
  }
  return false;
}

std::expected<Contents, IoError> read_backup(const fs::path& folder) {
  const std::vector<fs::path> files = TRY(save_files(folder));
  if (files.empty()) {
    return std::unexpected(
        orvik::fs::error_with_text(std::errc::no_such_file_or_directory,
                                   fmt::format("{} has no save files", format::path_text(folder))));
  }
  Contents contents;
  for (const fs::path& file : files) {
    contents.emplace_back(file.filename().native(), TRY(orvik::fs::read_file(file)));
  }
  return contents;
}

std::expected<void, IoError> restore_files(const Contents& contents, const fs::path& save) {
  for (const auto& [name, bytes] : contents) {
    if (!restorable_name(name)) {
      return std::unexpected(orvik::fs::error_with_text(
          std::errc::invalid_argument,
          fmt::format("{} isn't a save file name", format::lossy_utf8(name))));
    }
  }
  if (auto made = orvik::fs::make_dirs(save); !made) return made;
  if (auto finished = finish_restore(save); !finished) return finished;

  for (const auto& [name, bytes] : contents) {
    if (auto staged = orvik::fs::write_durable(staging_path(save, name), bytes); !staged) {
      discard_staged(save);
      return staged;
    }
  }
  // The commit point: once the plan is on disk the restore goes forward, crash or not.
  if (auto planned = orvik::fs::write_atomic(save / detail::kPlanName, plan_text(contents),
                                             detail::kPlanTempSuffix);
      !planned) {
    discard_staged(save);
    return planned;
  }
  std::vector<std::string> names;
  for (const auto& [name, bytes] : contents) names.push_back(name);
  return apply_plan(save, names, std::nullopt);
}

std::expected<void, IoError> finish_restore(const fs::path& save) {
  fs::path plan = save / detail::kPlanName;
  auto text = orvik::fs::read_own_file(plan);
  if (!text) {
    // No plan, nor a save folder to hold one.
    if (text.error().code != std::errc::no_such_file_or_directory &&
        text.error().code != std::errc::not_a_directory) {
      return std::unexpected(text.error());
    }
    discard_staged(save);
    return {};
  }
  struct stat st {};
  if (::lstat(plan.c_str(), &st) != 0) return std::unexpected(orvik::fs::os_error(errno));
  return apply_plan(save, TRY(parse_plan(*text, plan)), st.st_mtim);
}

std::expected<void, IoError> clean_up_restore(const fs::path& save) {
  std::expected<void, IoError> finished = finish_restore(save);
  orvik::fs::remove_stale_temps(save, orvik::fs::kTempSuffix, [](std::string_view name) {
    return name.ends_with(detail::kStagingSuffix) &&
           is_save_file_name(name.substr(0, name.size() - detail::kStagingSuffix.size()));
  });
  orvik::fs::remove_stale_temps(save, detail::kPlanTempSuffix,
                                [](std::string_view name) { return name == detail::kPlanName; });
  return finished;
}

// [SECTION] Backing up and pruning

namespace detail {

std::string folder_name(Stamp stamp, std::string_view version) {
  std::string digits = to_decimal(stamp);
  if (digits.size() < 13) digits.insert(0, 13 - digits.size(), '0');
  return fmt::format("{}-{}", digits, version);
}

std::vector<fs::path> folders_to_prune(std::span<const fs::path> newest_first, Stamp now) {
  std::vector<fs::path> doomed;
  std::set<std::string> versions;
  std::set<Stamp> days;
  for (std::size_t position = 0; position < newest_first.size(); ++position) {
    const fs::path& folder = newest_first[position];
    Stamp stamp = stamp_of(folder).value_or(0);
    std::string version = version_part(format::lossy_utf8(last_component(folder).value_or("")));
    Stamp day = stamp / kDayMs;
    Stamp age = stamp > now ? 0 : now - stamp;
    bool keep = position < kKeepNewest || !versions.contains(version) ||
                (age < kWeekMs && !days.contains(day));
    versions.insert(std::move(version));
    days.insert(day);
    if (!keep) doomed.push_back(folder);
  }
  return doomed;
}

std::expected<std::optional<fs::path>, IoError> back_up_save_at(const fs::path& save,
                                                                const fs::path& backups,
                                                                std::string_view version,
                                                                Stamp now) {
  // A restore cut short would otherwise be backed up, or played, half done.
  TRY(finish_restore(save));
  const std::vector<fs::path> files = TRY(save_files(save));
  if (files.empty()) return std::nullopt;

  const std::vector<fs::path> folders = TRY(backup_folders(backups));
  std::optional<Stamp> newest_stamp;
  if (!folders.empty()) {
    if (TRY(holds_same_save(files, folders.back()))) return std::nullopt;
    newest_stamp = stamp_of(folders.back());
  }

  // Stamps only grow within a backups folder, even when the clock went back.
  Stamp stamp = now;
  if (newest_stamp && stamp <= *newest_stamp && *newest_stamp != ~Stamp{0}) {
    stamp = *newest_stamp + 1;
  }
  TRY(orvik::fs::make_dirs(backups));
  discard_unfinished(backups);
  // The backup is filled under a temporary name and renamed to its own only when whole: a
  // backup cut short must never be listed, or restoring it would delete the files it lacks.
  const fs::path unfinished =
      backups / (std::string(detail::kUnfinishedPrefix) + folder_name(stamp, version));
  TRY(orvik::fs::make_dir(unfinished));
  const auto give_up = [&](IoError error) {
    (void)orvik::fs::remove_all(unfinished);
    return std::unexpected(std::move(error));
  };
  for (const fs::path& file : files) {
    if (auto copied = orvik::fs::copy_durable(file, unfinished / file.filename()); !copied) {
      return give_up(copied.error());
    }
  }
  orvik::fs::flush_dir(unfinished);
  // A backup folder is never written into twice: a name some stray folder already holds
  // moves on to the next stamp.
  fs::path folder;
  for (int attempt = 0;; ++attempt) {
    folder = backups / folder_name(stamp, version);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) {
      if (attempt + 1 == kNameAttempts) return give_up(orvik::fs::os_error(EEXIST));
      ++stamp;
      continue;
    }
    auto renamed = orvik::fs::rename(unfinished, folder);
    if (renamed) break;
    const std::error_code code = renamed.error().code;
    if ((code != std::errc::file_exists && code != std::errc::directory_not_empty) ||
        attempt + 1 == kNameAttempts) {
      return give_up(renamed.error());
    }
    ++stamp;
  }

  std::vector<fs::path> newest_first{folder};
  newest_first.insert(newest_first.end(), folders.rbegin(), folders.rend());
  for (const fs::path& doomed : folders_to_prune(newest_first, now)) {
    (void)orvik::fs::remove_all(doomed);
  }
  return folder;
}

}  // namespace detail

}  // namespace orvik::instances::save_backup
