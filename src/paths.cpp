#include "paths.h"

namespace orvik {

std::filesystem::path DataDir::own_save_backups_dir(const instances::InstanceName& name) const {
  return path / "save-backups" / "auto" / "instances" / name.as_str();
}

std::filesystem::path DataDir::main_save_backups_dir() const {
  return path / "save-backups" / "auto" / "main-save";
}

}  // namespace orvik
