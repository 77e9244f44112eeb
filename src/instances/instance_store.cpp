#include "instances/instance_store.h"

#include <algorithm>

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "gd/build_timestamp.h"
#include "instances/existing_install.h"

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

}  // namespace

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
    if (text.error().code == std::errc::no_such_file_or_directory && !orvik::fs::is_folder(folder)) {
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

std::expected<Instance, InstanceError> InstanceStore::rename(const InstanceName& from,
                                                             const InstanceName& to) const {
  Instance loaded = TRY(load(from));
  auto target = folder_of(to);
  if (taken(target)) return std::unexpected(InstanceError{InstanceError::Exists{to}});
  if (auto moved = fs::rename(loaded.folder, target); !moved) {
    return io_error("rename", loaded.folder, moved.error().code);
  }
  return Instance::make(to, std::move(loaded.config), std::move(target));
}

std::expected<void, InstanceError> InstanceStore::delete_instance(const InstanceName& name) const {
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
