#include "instances/save_swap.h"

#include <fmt/core.h>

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

// "a/GeometryDash/" names the same folder as "a/GeometryDash".
fs::path without_trailing_separator(const fs::path& path) {
  return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

}  // namespace

SaveSwapError save_swap::io_error(const fs::path& path, IoError error) {
  return io(path, "remove", std::move(error));
}

SaveSwap::SaveSwap(const DataDir& data_dir, const fs::path& main_save_dir)
    : main_save(main_save_dir),
      lock_file(data_dir.path / "save-swap.lock"),
      first_swap_copy(data_dir.path / "save-backups" / "usual-before-first-swap") {
  fs::path folder = without_trailing_separator(main_save_dir);
  parked = folder.parent_path() / (folder.filename().native() + ".orvik-usual");
}

std::expected<void, SaveSwapError> SaveSwap::swap_in(const InstanceName& instance,
                                                     const fs::path& save) const {
  if (auto restored = restore(); !restored) return std::unexpected(restored.error());
  if (orvik::fs::exists(parked)) {
    return std::unexpected(unexpected(fmt::format("unexpected {}", path_text(parked))));
  }
  if (auto made = orvik::fs::make_dirs(save); !made) {
    return std::unexpected(io(save, "make", made.error()));
  }
  fs::path parent = without_trailing_separator(main_save).parent_path();
  if (!parent.empty()) {
    if (auto made = orvik::fs::make_dirs(parent); !made) {
      return std::unexpected(io(parent, "make", made.error()));
    }
  }
  bool had_usual = orvik::fs::exists(main_save);
  if (had_usual && !orvik::fs::exists(first_swap_copy)) {
    if (auto copied = back_up_once(); !copied) return copied;
  }

  SwapLock lock{instance, save, had_usual, SwapState::SwappingIn};
  if (auto written = lock.write(lock_file); !written) {
    return std::unexpected(io(lock_file, "write", written.error()));
  }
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
  auto read = SwapLock::read(lock_file);
  if (!read) return std::unexpected(io(lock_file, "read", read.error()));
  if (!*read) return std::nullopt;
  SwapLock lock = std::move(**read);

  lock.state = SwapState::SwappingOut;
  if (auto written = lock.write(lock_file); !written) {
    return std::unexpected(io(lock_file, "write", written.error()));
  }

  const fs::path& m = main_save;
  const fs::path& p = parked;
  const fs::path& s = lock.save;
  bool has_m = orvik::fs::exists(m);
  bool has_p = orvik::fs::exists(p);
  bool has_s = orvik::fs::exists(s);
  // The state word is not consulted: the folders on disk tell how far the swap got.
  if (lock.had_usual) {
    if (!has_m && has_p) {
      if (auto moved = move_back(p, m); !moved) return std::unexpected(moved.error());
    } else if (!has_m && !has_p) {
      return std::unexpected(
          unexpected(fmt::format("usual save missing from {} and {}", path_text(m), path_text(p))));
    } else if (has_m && has_p && has_s) {
      return std::unexpected(
          unexpected(fmt::format("both {} and {} exist (usual save parked at {})", path_text(m),
                                 path_text(s), path_text(p))));
    } else if (has_m && has_p) {
      if (auto moved = move_back(m, s); !moved) return std::unexpected(moved.error());
      if (auto moved = move_back(p, m); !moved) return std::unexpected(moved.error());
    }
  } else {
    if (has_p) {
      return std::unexpected(unexpected(fmt::format("unexpected {}", path_text(p))));
    } else if (has_m && has_s) {
      return std::unexpected(
          unexpected(fmt::format("both {} and {} exist", path_text(m), path_text(s))));
    } else if (has_m) {
      if (auto moved = move_back(m, s); !moved) return std::unexpected(moved.error());
    }
  }

  if (auto made = orvik::fs::make_dirs(s); !made) {
    return std::unexpected(io(s, "make", made.error()));
  }
  if (auto removed = orvik::fs::remove(lock_file); !removed) {
    return std::unexpected(save_swap::io_error(lock_file, removed.error()));
  }
  return std::move(lock.instance);
}

std::expected<void, SaveSwapError> SaveSwap::back_up_once() const {
  fs::path staging = first_swap_copy;
  staging.replace_extension("partial");
  if (orvik::fs::exists(staging)) {
    if (auto removed = orvik::fs::remove_all(staging); !removed) {
      return std::unexpected(io(staging, "remove", removed.error()));
    }
  }
  if (auto made = orvik::fs::make_dirs(staging); !made) {
    return std::unexpected(io(staging, "make", made.error()));
  }

  std::error_code ec;
  fs::directory_iterator it(main_save, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().native();
    if (!format::is_utf8(name) || !save_backup::is_save_file_name(name)) continue;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;  // follows links, unlike the backups
    if (auto copied = orvik::fs::copy_durable(it->path(), staging / name); !copied) {
      return std::unexpected(io(it->path(), "back up", copied.error()));
    }
  }
  if (ec) return std::unexpected(io(main_save, "read", orvik::fs::os_error(ec)));

  // The copies are flushed; so must be the folder's entries before it takes its final name.
  orvik::fs::flush_dir(staging);
  if (auto moved = orvik::fs::rename(staging, first_swap_copy); !moved) {
    return std::unexpected(io(staging, "finish the backup in", moved.error()));
  }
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
    if (auto made = orvik::fs::make_dirs(parent); !made) {
      return std::unexpected(io(parent, "make", made.error()));
    }
  }
  if (auto moved = orvik::fs::rename(from, to); !moved) {
    return std::unexpected(
        SaveSwapError{SaveSwapError::Stranded{from, to, lock_file, moved.error()}});
  }
  return {};
}

SaveSwapError SaveSwap::unexpected(std::string message) const {
  return SaveSwapError{SaveSwapError::Unexpected{std::move(message), lock_file}};
}

}  // namespace orvik::instances
