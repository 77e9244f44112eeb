#include "paths.h"

#include "fs/files.h"

namespace orvik {

// Joined as one string each: the details pane asks for these every frame.
std::filesystem::path DataDir::own_save_backups_dir(const instances::InstanceName& name) const {
  std::filesystem::path dir = fs::join(path, "save-backups/auto/instances");
  dir /= name.as_str();
  return dir;
}

std::filesystem::path DataDir::main_save_backups_dir() const {
  return fs::join(path, "save-backups/auto/main-save");
}

}  // namespace orvik
