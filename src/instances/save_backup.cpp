#include "instances/save_backup.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"
#include "net/sha256.h"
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

// What a listing that breaks off part way gives: the entries read so far, or its failure.
enum class BrokenListing { KeepRead, Fail };

template <class Keep>
std::expected<std::vector<fs::path>, IoError> entries_of(
    const fs::path& folder, Keep keep, BrokenListing broken = BrokenListing::KeepRead) {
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
  // An entry that fails to read ends the listing; what was read stays usable unless the caller
  // must not take a part for the whole.
  if (ec && broken == BrokenListing::Fail) return std::unexpected(orvik::fs::os_error(ec));
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return found;
}

// Deletes a folder one entry at a time, each a disk change of its own, so that a test can stop
// the process between any two. Stops at the first failure.
std::expected<void, IoError> remove_tree(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) return std::unexpected(orvik::fs::os_error(ec));
  for (const fs::path& entry : entries) {
    std::error_code status_ec;
    if (fs::symlink_status(entry, status_ec).type() == fs::file_type::directory) {
      TRY(remove_tree(entry));
    } else {
      TRY(orvik::fs::remove(entry));
    }
  }
  return orvik::fs::remove(folder);
}

// The folders a backup, or the deletion of one, left behind when cut short.
bool is_leftover_name(std::string_view name) {
  return name.starts_with(detail::kUnfinishedPrefix) || name.starts_with(detail::kPrunedPrefix);
}

bool is_backup_folder(fs::file_type type, std::string_view name) {
  return type == fs::file_type::directory && !is_leftover_name(name);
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

// A plan names each step of a restore with what stood at its name when the plan was written: a
// restore finished at a later start goes only where that is still there. The clock can't tell:
// it may have been set back since, or a game may have written in the same tick.
//
// The plan is "orvik restore plan\n" and then fields, each ended by a NUL: the format's mark,
// then "put" or "remove", a name and what stood there, for each step. An older launcher's plan
// holds only the names put. Such a launcher reads every field here as a name put: it finds staged
// files for this plan's puts alone, and removes none of the files this plan would remove.
constexpr std::string_view kPlanHeader = "orvik restore plan\n";
constexpr std::string_view kPlanFormat = "format 2";
constexpr std::string_view kPut = "put";
constexpr std::string_view kRemove = "remove";

struct Step {
  bool put = true;  // else a save file the restore removes
  std::string name;
  std::string was;  // what stood at the name: state_of's text
};

// What stands at a name, as text that compares equal only while nothing changed it: none, a
// regular file by its size and SHA-256 (times and inodes change without a write, and a write
// may leave them as they were), or anything else by its kind and inode.
std::expected<std::string, IoError> state_of(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::string("none");
    return std::unexpected(orvik::fs::os_error(errno));
  }
  const auto other = [](const struct stat& s) {
    return fmt::format("other {:o} {} {}", s.st_mode & S_IFMT, s.st_dev, s.st_ino);
  };
  if (!S_ISREG(st.st_mode)) return other(st);
  // Without blocking: whatever took the file's place since the look above is only looked at.
  platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(orvik::fs::os_error(errno));
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(orvik::fs::os_error(errno));
  if (!S_ISREG(st.st_mode)) return other(st);
  net::Sha256 digest;
  std::string buffer(std::size_t{1} << 16, '\0');
  std::uint64_t size = 0;
  for (;;) {
    const std::size_t n = TRY(platform::read_some(fd.get(), buffer),
                              [](std::error_code error) { return orvik::fs::os_error(error); });
    if (n == 0) break;
    digest.update(std::string_view(buffer).substr(0, n));
    size += n;
  }
  return fmt::format("file {} {}", size, net::hex(digest.finish()));
}

std::string plan_text(const std::vector<Step>& steps) {
  std::string text(kPlanHeader);
  const auto field = [&](std::string_view value) {
    text += value;
    text.push_back('\0');
  };
  field(kPlanFormat);
  for (const Step& step : steps) {
    field(step.put ? kPut : kRemove);
    field(step.name);
    field(step.was);
  }
  return text;
}

bool restorable_name(std::string_view name) {
  return is_save_file_name(name) && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Whose plan: this launcher's; an older launcher's, which holds the names it puts and nothing of
// what they replace; or a newer launcher's, which this one can't tell the meaning of.
enum class PlanFormat { Current, Older, Newer };

struct Plan {
  std::vector<Step> steps;
  PlanFormat format = PlanFormat::Current;
};

// A format mark of a later launcher: "format " and a number above this launcher's.
bool newer_format(std::string_view mark) {
  constexpr std::string_view kMark = "format ";
  if (!mark.starts_with(kMark)) return false;
  mark.remove_prefix(kMark.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(mark.data(), mark.data() + mark.size(), number);
  return error == std::errc() && end == mark.data() + mark.size() && !mark.starts_with('0') &&
         number > 2;
}

// A plan read back may have been damaged: a name it gives is used only when it is one a
// restore could have written, so nothing it says reaches outside the save folder.
std::expected<Plan, IoError> parse_plan(std::string_view text, const fs::path& plan) {
  const auto bad = [&] {
    return std::unexpected(orvik::fs::error_with_text(
        std::errc::bad_message, fmt::format("bad restore plan {}", format::path_text(plan))));
  };
  if (!text.starts_with(kPlanHeader) ||
      (text.size() > kPlanHeader.size() && !text.ends_with('\0'))) {
    return bad();
  }
  text.remove_prefix(kPlanHeader.size());
  std::vector<std::string> fields;
  while (!text.empty()) {
    std::size_t end = text.find('\0');
    fields.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  Plan parsed;
  if (!fields.empty() && newer_format(fields.front())) {
    parsed.format = PlanFormat::Newer;
    return parsed;
  }
  if (fields.empty() || fields.front() != kPlanFormat) {
    parsed.format = PlanFormat::Older;
    for (std::string& name : fields) {
      if (!restorable_name(name)) return bad();
      parsed.steps.push_back({true, std::move(name), ""});
    }
    return parsed;
  }
  if ((fields.size() - 1) % 3 != 0) return bad();
  for (std::size_t i = 1; i < fields.size(); i += 3) {
    if ((fields[i] != kPut && fields[i] != kRemove) || !restorable_name(fields[i + 1])) {
      return bad();
    }
    parsed.steps.push_back({fields[i] == kPut, std::move(fields[i + 1]), std::move(fields[i + 2])});
  }
  return parsed;
}

fs::path staging_path(const fs::path& save, std::string_view name) {
  return save / (std::string(name) + std::string(detail::kStagingSuffix));
}

// Past the plan's commit point: every step here can be repeated until it all went through.
// `late`: an earlier run left the plan, and the game may have run on the save since; a step
// goes only where what it replaces is still what the plan recorded, else the player's file
// stays, its name goes into `kept`, and the staged copy goes. A step that fails says how far
// the restore got; a name whose staged copy is gone counts as put.
std::expected<void, RestoreError> apply_plan(const fs::path& save, const Plan& plan, bool late,
                                             std::vector<std::string>* kept = nullptr) {
  CutShortRestore done;
  const auto cut_short = [&](IoError error) {
    std::sort(done.put.begin(), done.put.end());
    std::sort(done.removed.begin(), done.removed.end());
    return RestoreError{std::move(error), std::move(done)};
  };
  bool kept_any = false;
  const auto unchanged = [&](const Step& step) {
    if (!late) return true;
    std::expected<std::string, IoError> now = state_of(save / step.name);
    if (now && *now == step.was) return true;
    if (kept) kept->push_back(step.name);
    kept_any = true;
    return false;
  };
  for (const Step& step : plan.steps) {
    if (!step.put) continue;
    fs::path staged = staging_path(save, step.name);
    struct stat st {};
    if (::lstat(staged.c_str(), &st) != 0) {
      done.put.push_back(step.name);  // already in place
    } else if (unchanged(step)) {
      TRY(orvik::fs::rename(staged, save / step.name), cut_short);
      done.put.push_back(step.name);
    } else {
      TRY(orvik::fs::remove(staged), cut_short);
    }
  }
  for (const Step& step : plan.steps) {
    if (step.put) continue;
    struct stat st {};
    if (::lstat((save / step.name).c_str(), &st) != 0) {
      done.removed.push_back(step.name);  // already removed
    } else if (unchanged(step)) {
      TRY(orvik::fs::remove(save / step.name), cut_short);
      done.removed.push_back(step.name);
    }
  }
  // A file the player changed since is not the restored one.
  done.whole = !kept_any;
  TRY(orvik::fs::remove(save / detail::kPlanName), cut_short);
  return {};
}

// An older launcher's plan says nothing of what its steps replace, so none can be told safe:
// the staged copies go and the save stays as it is, the part already restored included. Such a
// launcher staged every file before its plan, so a step whose staged copy is gone was put.
std::unexpected<IoError> drop_unrecorded_plan(const fs::path& save, const Plan& plan) {
  std::vector<std::string> put;
  for (const Step& step : plan.steps) {
    if (!restorable_name(step.name)) continue;
    fs::path staged = staging_path(save, step.name);
    struct stat st {};
    if (::lstat(staged.c_str(), &st) == 0) {
      TRY(orvik::fs::remove(staged));
    } else if (::lstat((save / step.name).c_str(), &st) == 0) {
      put.push_back(step.name);
    }
  }
  TRY(orvik::fs::remove(save / detail::kPlanName));
  if (put.empty()) {
    return std::unexpected(orvik::fs::error_with_text(
        std::errc::operation_canceled,
        "an older Orvik's restore was cut short, and its plan doesn't say what it replaces, so "
        "the save was left as it is"));
  }
  std::sort(put.begin(), put.end());
  std::string names;
  for (const std::string& name : put) {
    names += (names.empty() ? "" : ", ") + format::lossy_utf8(name);
  }
  return std::unexpected(orvik::fs::error_with_text(
      std::errc::operation_canceled,
      fmt::format("an older Orvik's restore was cut short after it had put {} in place, and its "
                  "plan doesn't say what it replaces, so Orvik went no further: the save holds "
                  "{} from the backup, and the rest as it was",
                  names, put.size() == 1 ? "that file" : "those files")));
}

std::expected<std::vector<fs::path>, IoError> staged_files(const fs::path& save) {
  return entries_of(save, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::regular && name.ends_with(detail::kStagingSuffix) &&
           is_save_file_name(name.substr(0, name.size() - detail::kStagingSuffix.size()));
  });
}

bool is_folder_here(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A plan that can't be read, or one of a newer launcher, can't be told to be safe to act on,
// nor whether its staged files are the only copy left of what it restores: nothing it says is
// done, and it moves with them into a new folder in the save folder, which neither the game
// nor a later start reads. They gather in one folder that takes a numbered name only once the
// plan is in, so a setting-aside cut short goes on into the folder it began: the files never
// end up split over two, and no folder is left empty. The staged files go first, so a kill
// leaves none without the plan. Whether the cut restore had put any file in place already
// can't be told without the plan. `why` says what the plan is; the failure says where it went.
std::unexpected<IoError> set_aside_plan(const fs::path& save, std::string_view why) {
  const fs::path gathering = save / detail::kAsideGathering;
  if (auto made = orvik::fs::make_dir(gathering);
      !made && made.error().code != std::errc::file_exists) {
    return std::unexpected(made.error());
  }
  for (const fs::path& file : TRY(staged_files(save))) {
    TRY(orvik::fs::rename(file, gathering / file.filename()));
  }
  if (struct stat st{}; ::lstat((save / detail::kPlanName).c_str(), &st) == 0) {
    TRY(orvik::fs::rename(save / detail::kPlanName, gathering / detail::kPlanName));
  }
  fs::path aside;
  for (int attempt = 1;; ++attempt) {
    aside = save / fmt::format("{}{}", detail::kAsidePrefix, attempt);
    // A rename would take the place of an empty folder: one already there is never touched.
    struct stat st {};
    const bool taken = ::lstat(aside.c_str(), &st) == 0;
    if (!taken) {
      auto renamed = orvik::fs::rename(gathering, aside);
      if (renamed) break;
      const std::error_code code = renamed.error().code;
      if (code != std::errc::file_exists && code != std::errc::directory_not_empty) {
        return std::unexpected(renamed.error());
      }
    }
    if (attempt == kNameAttempts) return std::unexpected(orvik::fs::os_error(EEXIST));
  }
  return std::unexpected(orvik::fs::error_with_text(
      std::errc::operation_canceled,
      fmt::format("{}, so Orvik went no further: the save holds whatever the restore had put in "
                  "place before it was cut short, and the rest as it was. The plan and its files "
                  "are in {}",
                  why, format::path_text(aside))));
}

// A plan not acted on: what the save holds is the failure's own text to say.
std::unexpected<RestoreError> refused(std::unexpected<IoError> failure) {
  return std::unexpected(RestoreError{std::move(failure.error()), std::nullopt});
}

// Staged files of a restore that never committed; the save itself was not touched.
void discard_staged(const fs::path& save) {
  auto staged = staged_files(save);
  if (!staged) return;
  for (const fs::path& file : *staged) (void)orvik::fs::remove(file);
}

}  // namespace

// [SECTION] Public functions

bool is_save_file_name(std::string_view name) {
  return name.starts_with("CC") && name.ends_with(".dat");
}

std::expected<std::vector<fs::path>, IoError> save_files(const fs::path& folder) {
  std::vector<fs::path> files =
      TRY(entries_of(folder, [](fs::file_type type, std::string_view name) {
        return (type == fs::file_type::regular || type == fs::file_type::symlink) &&
               is_save_file_name(name);
      }));
  // A link counts by what it leads to now, as the game's open would find it.
  std::erase_if(files, [](const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
  });
  return files;
}

std::expected<std::vector<fs::path>, IoError> linked_save_files(const fs::path& folder) {
  return entries_of(folder, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::symlink && is_save_file_name(name);
  });
}

std::expected<std::vector<fs::path>, IoError> backup_folders(const fs::path& backups) {
  return entries_of(backups, is_backup_folder);
}

void discard_unfinished(const fs::path& backups) {
  auto leftovers = entries_of(backups, [](fs::file_type type, std::string_view name) {
    return type == fs::file_type::directory && is_leftover_name(name);
  });
  if (!leftovers) return;
  for (const fs::path& folder : *leftovers) (void)remove_tree(folder);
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
  const std::vector<fs::path> folders =
      TRY(entries_of(backups, is_backup_folder, BrokenListing::Fail));
  std::vector<SaveBackup> listed;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (std::optional<SaveBackup> backup = backup_in(*it)) listed.push_back(std::move(*backup));
  }
  return listed;
}

bool has_backup_or_error(const fs::path& backups) {
  std::error_code ec;
  fs::directory_iterator it(backups, ec);
  if (ec) return ec != std::errc::no_such_file_or_directory;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code status_ec;
    const fs::file_status status = it->symlink_status(status_ec);
    if (!status_ec && status.type() == fs::file_type::directory && backup_in(it->path())) {
      return true;
    }
  }
  // The listing broke off before any backup: list_backups fails there, and says why.
  return static_cast<bool>(ec);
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

namespace {

IoError linked_refusal(const fs::path& link) {
  return orvik::fs::error_with_text(
      std::errc::operation_not_permitted,
      fmt::format("{} is a link, and Orvik doesn't restore over a linked save file",
                  format::path_text(link)));
}

// Stages the files and writes the plan: the restore from then on goes forward.
std::expected<std::vector<Step>, IoError> plan_restore(const Contents& contents,
                                                       const fs::path& save) {
  for (const auto& [name, bytes] : contents) {
    if (!restorable_name(name)) {
      return std::unexpected(orvik::fs::error_with_text(
          std::errc::invalid_argument,
          fmt::format("{} isn't a save file name", format::lossy_utf8(name))));
    }
  }
  TRY(orvik::fs::make_dirs(save));
  TRY(finish_restore(save), [](RestoreError error) { return std::move(error.error); });
  // Renaming over a link would replace the link, not the file the player keeps elsewhere.
  if (const std::vector<fs::path> linked = TRY(linked_save_files(save)); !linked.empty()) {
    return std::unexpected(linked_refusal(linked.front()));
  }
  const auto give_up = [&](IoError error) {
    discard_staged(save);
    return std::unexpected(std::move(error));
  };
  for (const auto& [name, bytes] : contents) {
    if (auto staged = orvik::fs::write_durable(staging_path(save, name), bytes); !staged) {
      return give_up(staged.error());
    }
  }
  // What each step replaces, looked at last, so that a finish after a kill sees any change made
  // since.
  std::vector<Step> steps;
  const auto add = [&](bool put, std::string name) -> std::expected<void, IoError> {
    auto was = state_of(save / name);
    if (!was) return std::unexpected(was.error());
    steps.push_back({put, std::move(name), std::move(*was)});
    return {};
  };
  for (const auto& [name, bytes] : contents) {
    if (auto added = add(true, name); !added) return give_up(added.error());
  }
  auto present = save_files(save);
  if (!present) return give_up(present.error());
  for (const fs::path& file : *present) {
    std::string name = file.filename().native();
    if (std::any_of(contents.begin(), contents.end(),
                    [&](const auto& entry) { return entry.first == name; })) {
      continue;
    }
    if (auto added = add(false, std::move(name)); !added) return give_up(added.error());
  }
  // The commit point: once the plan is on disk the restore goes forward, crash or not.
  if (auto planned = orvik::fs::write_atomic(save / detail::kPlanName, plan_text(steps),
                                             detail::kPlanTempSuffix);
      !planned) {
    return give_up(planned.error());
  }
  return steps;
}

}  // namespace

std::expected<void, RestoreError> restore_files(const Contents& contents, const fs::path& save) {
  std::vector<Step> steps = TRY(plan_restore(contents, save), [](IoError error) {
    return RestoreError{std::move(error), std::nullopt};
  });
  return apply_plan(save, Plan{std::move(steps)}, false);
}

std::expected<std::optional<std::vector<std::string>>, RestoreError> finish_restore(
    const fs::path& save) {
  constexpr std::string_view kUnreadable = "a restore was cut short, and its plan can't be read";
  constexpr std::string_view kNewer =
      "a newer Orvik's restore was cut short, and its plan is of a format this Orvik doesn't know";
  fs::path plan_file = save / detail::kPlanName;
  auto text = orvik::fs::read_own_file(plan_file);
  const auto missing = [](const std::expected<std::string, IoError>& read) {
    return !read && (read.error().code == std::errc::no_such_file_or_directory ||
                     read.error().code == std::errc::not_a_directory);
  };
  const fs::path gathering = save / detail::kAsideGathering;
  if (is_folder_here(gathering)) {
    // A setting-aside cut short goes on, whatever the plan reads as now: some of its staged
    // files are no longer beside it.
    if (missing(text)) {
      plan_file = gathering / detail::kPlanName;
      text = orvik::fs::read_own_file(plan_file);
      // Nothing was gathered: no folder is left for nothing.
      if (missing(text) && orvik::fs::remove(gathering)) {
        discard_staged(save);
        return std::nullopt;
      }
    }
    auto plan = text ? parse_plan(*text, plan_file) : std::unexpected(text.error());
    return refused(
        set_aside_plan(save, plan && plan->format == PlanFormat::Newer ? kNewer : kUnreadable));
  }
  // No plan, nor a save folder to hold one.
  if (missing(text)) {
    discard_staged(save);
    return std::nullopt;
  }
  std::expected<Plan, IoError> plan =
      text ? parse_plan(*text, plan_file) : std::unexpected(text.error());
  if (!plan) return refused(set_aside_plan(save, kUnreadable));
  if (plan->format == PlanFormat::Older) return refused(drop_unrecorded_plan(save, *plan));
  if (plan->format == PlanFormat::Newer) return refused(set_aside_plan(save, kNewer));
  std::vector<std::string> kept;
  TRY(apply_plan(save, *plan, true, &kept));
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::expected<std::optional<std::vector<std::string>>, RestoreError> clean_up_restore(
    const fs::path& save) {
  auto finished = finish_restore(save);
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

std::expected<void, IoError> stage_restore(const Contents& contents, const fs::path& save) {
  TRY(plan_restore(contents, save));
  return {};
}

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
  TRY(finish_restore(save), [](RestoreError error) { return std::move(error.error); });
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
    (void)remove_tree(unfinished);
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
  // Deleted in place, a backup cut short by a kill or a failed removal would stay listed with
  // files missing, and restoring it would delete them from the save. It leaves the listing in
  // one rename first; what is left of it is cleared with the unfinished backups. A folder that
  // can't be renamed stays whole and is considered again next time.
  for (const fs::path& doomed : folders_to_prune(newest_first, now)) {
    const fs::path pruned =
        backups / (std::string(detail::kPrunedPrefix) + doomed.filename().native());
    if (orvik::fs::rename(doomed, pruned)) (void)remove_tree(pruned);
  }
  return folder;
}

}  // namespace detail

}  // namespace orvik::instances::save_backup
