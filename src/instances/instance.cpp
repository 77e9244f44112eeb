/*
 * Builds instance values and keeps the download marker in their game folder. make sets files once,
 * so marking a download started or finished leaves that field as it was until a new Instance is
 * made.
 */
#include "instances/instance.h"

#include "common/try.h"
#include "fs/files.h"

namespace orvik::instances {

Instance Instance::make(InstanceName name, InstanceConfig config, std::filesystem::path folder) {
  // Missing is a placeholder: game_dir needs config and folder in place first.
  Instance instance{std::move(name), std::move(config), std::move(folder), GameFiles::Missing};
  instance.files = game_files_of(instance.game_dir());
  return instance;
}

std::filesystem::path Instance::game_dir() const {
  return config.game_folder ? *config.game_folder : fs::join(folder, "game");
}

bool Instance::has_empty_game_dir() const {
  std::error_code ec;
  std::filesystem::directory_iterator it(game_dir(), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // Stricter than game_files_of: a folder with just ".x" in it isn't empty here, though its
    // state is Missing.
    if (it->path().filename().native() != kDownloadMarker) return false;
  }
  return true;
}

std::expected<void, std::error_code> Instance::mark_download_started() const {
  TRY(fs::make_dirs(game_dir()), fs::error_code);
  TRY(fs::write_durable(game_dir() / kDownloadMarker, {}, std::filesystem::perms(0666)),
      fs::error_code);
  return {};
}

std::expected<void, std::error_code> Instance::mark_download_finished() const {
  auto removed = fs::remove(game_dir() / kDownloadMarker);
  if (!removed && removed.error().code != std::errc::no_such_file_or_directory) {
    return std::unexpected(removed.error().code);
  }
  return {};
}

}  // namespace orvik::instances
