#include "paths.h"

#include "fs/files.h"

namespace orvik {

// Joined as one string each: the details pane asks for these every frame.
std::filesystem::path DataDir::own_save_backups_dir(const instances::InstanceName& name) const {
  return own_save_backups_below(path, name);
}

std::filesystem::path DataDir::main_save_backups_dir() const {
  return main_save_backups_below(path);
}

std::filesystem::path DataDir::own_save_backups_below(const std::filesystem::path& data,
                                                      const instances::InstanceName& name) {
  // A name is never empty and holds no '/': appending it to the folder is adding it after one.
  constexpr std::string_view kFolder = "save-backups/auto/instances/";
  std::string text;
  text.reserve(data.native().size() + 1 + kFolder.size() + name.as_str().size());
  fs::join_into(text, data, kFolder);
  text += name.as_str();
  return std::filesystem::path(std::move(text));
}

std::filesystem::path DataDir::main_save_backups_below(const std::filesystem::path& data) {
  return fs::join(data, "save-backups/auto/main-save");
}

}  // namespace orvik
