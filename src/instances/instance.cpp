#include "instances/instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvik::instances {

Instance Instance::make(InstanceName name, InstanceConfig config, std::filesystem::path folder) {
  Instance instance{std::move(name), std::move(config), std::move(folder), GameFiles::Missing};
  instance.files = game_files_of(instance.game_dir());
  return instance;
}

std::filesystem::path Instance::game_dir() const {
  return config.game_folder ? *config.game_folder : folder / "game";
}

bool Instance::has_empty_game_dir() const {
  std::error_code ec;
  std::filesystem::directory_iterator it(game_dir(), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().filename().native() != kDownloadMarker) return false;
  }
  return true;
}

std::expected<void, std::error_code> Instance::mark_download_started() const {
  std::error_code ec;
  std::filesystem::create_directories(game_dir(), ec);
  if (ec) return std::unexpected(ec);
  int fd = ::open((game_dir() / kDownloadMarker).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  ::close(fd);
  return {};
}

std::expected<void, std::error_code> Instance::mark_download_finished() const {
  if (::unlink((game_dir() / kDownloadMarker).c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  return {};
}

}  // namespace orvik::instances
