#include "instances/save_swap.h"

#include <fmt/core.h>

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"
#include "instances/save_backup.h"

namespace orvik::instances {
namespace {

namespace fs = std::filesystem;
using format::path_text;
using orvik::fs::IoError;

SaveSwapError io(const fs::path& path, std::string verb, IoError error) {
  return SaveSwapError{SaveSwapError::Io{path, std::move(verb), std::move(error)}};
}

// A failed step on path, as the swap reports it: for TRY.
auto io_on(const fs::path& path, std::string verb) {
  return
      [&path, verb = std::move(verb)](IoError error) { return io(path, verb, std::move(error)); };
}

// "a/GeometryDash/" names the same folder as "a/GeometryDash".
fs::path without_trailing_separator(const fs::path& path) {
  return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

// The save folder, or a save file in it, that is a link by a relative path: moved into the
// game's save folder it would lead elsewhere, and the game would not read the player's file.
// Links by a full path, and whatever the usual save holds (parked beside its own folder), move
// safely.
std::expected<std::optional<fs::path>, IoError> relative_link_in(const fs::path& save) {
  const auto relative = [](const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return !ec && target.is_relative();
  };
  const fs::path folder = without_trailing_separator(save);
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(folder, ec))) {
    // Only the link moves: what it leads to stays where it is, links in it included.
    if (relative(folder)) return folder;
    return std::nullopt;
  }
  for (const fs::path& link : TRY(save_backup::linked_save_files(save))) {
    if (relative(link)) return link;
  }
  return std::nullopt;
}

}  // namespace

SaveSwapError save_swap::io_error(const fs::path& path, IoError error) {
  return io(path, "remove", std::move(error));
}

SaveSwap::SaveSwap(const DataDir& data_dir, const fs::path& main_save_dir)
    : main_save(main_save_dir),
      lock_file(data_dir.path / "save-swap.lock"),
      first_swap_copy(data_dir.first_swap_copy()) {
  fs::path folder = without_trailing_separator(main_save_dir);
  parked = folder.parent_path() / (folder.filename().native() + ".orvik-usual");
}

std::expected<void, SaveSwapError> SaveSwap::swap_in(const InstanceName& instance,
                                                     const fs::path& save) const {
  TRY(restore());
  if (orvik::fs::exists(parked)) {
    return std::unexpected(unexpected_error(fmt::format("unexpected {}", path_text(parked))));
  }
  if (std::optional<fs::path> link = TRY(relative_link_in(save), io_on(save, "read"))) {
    return std::unexpected(
        io(*link, "move",
           orvik::fs::error_with_text(std::errc::operation_not_permitted,
                                      "it's a link by a relative path, which would lead elsewhere "
                                      "from the game's save folder; link it by its full path")));
  }
  TRY(orvik::fs::make_dirs(save), io_on(save, "make"));
  fs::path parent = without_trailing_separator(main_save).parent_path();
  if (!parent.empty()) TRY(orvik::fs::make_dirs(parent), io_on(parent, "make"));
  bool had_usual = orvik::fs::exists(main_save);
  if (had_usual && !orvik::fs::exists(first_swap_copy)) TRY(back_up_once());

  SwapLock lock{instance, save, had_usual, SwapState::SwappingIn};
  TRY(lock.write(lock_file), io_on(lock_file, "write"));
  if (had_usual) {
    if (auto moved = orvik::fs::rename(main_save, parked); !moved) {
      return std::unexpected(undo(main_save, parked, moved.error(), false));
    }
  }
  if (auto moved = orvik::fs::rename(save, main_save); !moved) {
    return std::unexpected(undo(save, main_save, moved.error(), had_usual));
  }
  // A journal left at swapping-in is restored the same way, so this write may fail.
  lock.state = SwapState::SwappedIn;
  (void)lock.write(lock_file);
  return {};
}

std::expected<std::optional<InstanceName>, SaveSwapError> SaveSwap::restore() const {
  std::optional<SwapLock> read = TRY(SwapLock::read(lock_file), io_on(lock_file, "read"));
  if (!read) return std::nullopt;
  SwapLock lock = std::move(*read);

  lock.state = SwapState::SwappingOut;
  TRY(lock.write(lock_file), io_on(lock_file, "write"));

  const fs::path& m = main_save;
  const fs::path& p = parked;
  const fs::path& s = lock.save;
  bool has_m = orvik::fs::exists(m);
  bool has_p = orvik::fs::exists(p);
  bool has_s = orvik::fs::exists(s);
  // The state word is not consulted: the folders on disk tell how far the swap got.
  if (lock.had_usual) {
    if (!has_m && has_p) {
      TRY(move_back(p, m));
    } else if (!has_m && !has_p) {
      return std::unexpected(unexpected_error(
          fmt::format("usual save missing from {} and {}", path_text(m), path_text(p))));
    } else if (has_m && has_p && has_s) {
      return std::unexpected(
          unexpected_error(fmt::format("both {} and {} exist (usual save parked at {})",
                                       path_text(m), path_text(s), path_text(p))));
    } else if (has_m && has_p) {
      TRY(move_back(m, s));
      TRY(move_back(p, m));
    }
  } else {
    if (has_p) {
      return std::unexpected(unexpected_error(fmt::format("unexpected {}", path_text(p))));
    } else if (has_m && has_s) {
      return std::unexpected(
          unexpected_error(fmt::format("both {} and {} exist", path_text(m), path_text(s))));
    } else if (has_m) {
      TRY(move_back(m, s));
    }
  }

  TRY(orvik::fs::make_dirs(s), io_on(s, "make"));
  TRY(orvik::fs::remove(lock_file), io_on(lock_file, "remove"));
  return std::move(lock.instance);
}

std::expected<void, SaveSwapError> SaveSwap::back_up_once() const {
  fs::path staging = first_swap_copy;
  staging.replace_extension("partial");
  if (orvik::fs::exists(staging)) {
    TRY(orvik::fs::remove_all(staging), io_on(staging, "remove"));
  }
  TRY(orvik::fs::make_dirs(staging), io_on(staging, "make"));

  std::error_code ec;
  fs::directory_iterator it(main_save, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().native();
    if (!format::is_utf8(name) || !save_backup::is_save_file_name(name)) continue;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;  // follows links, unlike the backups
    TRY(orvik::fs::copy_durable(it->path(), staging / name), io_on(it->path(), "back up"));
  }
  if (ec) return std::unexpected(io(main_save, "read", orvik::fs::os_error(ec)));

  // The copies are flushed; so must be the folder's entries before it takes its final name.
  orvik::fs::flush_dir(staging);
  TRY(orvik::fs::rename(staging, first_swap_copy), io_on(staging, "finish the backup in"));
  return {};
}

SaveSwapError SaveSwap::undo(const fs::path& from, const fs::path& to, IoError error,
                             bool usual_parked) const {
  if (usual_parked) {
    if (!orvik::fs::rename(parked, main_save)) {
      return SaveSwapError{SaveSwapError::Stranded{from, to, lock_file, std::move(error)}};
    }
  }
  (void)orvik::fs::remove(lock_file);
  return SaveSwapError{SaveSwapError::Move{from, to, std::move(error)}};
}

std::expected<void, SaveSwapError> SaveSwap::move_back(const fs::path& from,
                                                       const fs::path& to) const {
  fs::path parent = without_trailing_separator(to).parent_path();
  if (!parent.empty()) {
    TRY(orvik::fs::make_dirs(parent), io_on(parent, "make"));
  }
  if (auto moved = orvik::fs::rename(from, to); !moved) {
    return std::unexpected(
        SaveSwapError{SaveSwapError::Stranded{from, to, lock_file, moved.error()}});
  }
  return {};
}

SaveSwapError SaveSwap::unexpected_error(std::string message) const {
  return SaveSwapError{SaveSwapError::Unexpected{std::move(message), lock_file}};
}

}  // namespace orvik::instances
