#include "paths.h"

#include "fs/files.h"

namespace orvik {
namespace {

constexpr std::string_view kOwnSaveBackups = "save-backups/auto/instances/";
constexpr std::string_view kMainSaveBackups = "save-backups/auto/main-save";

}  // namespace

// Joined as one string each: the details pane asks for these every frame.
std::filesystem::path DataDir::own_save_backups_dir(const instances::InstanceName& name) const {
  return own_save_backups_below(path, name);
}

std::filesystem::path DataDir::main_save_backups_dir() const {
  return main_save_backups_below(path);
}

std::filesystem::path DataDir::own_save_backups_below(const std::filesystem::path& data,
                                                      const instances::InstanceName& name) {
  std::string text;
  text.reserve(data.native().size() + 1 + kOwnSaveBackups.size() + name.as_str().size());
  own_save_backups_into(text, data, name);
  return std::filesystem::path(std::move(text));
}

std::filesystem::path DataDir::main_save_backups_below(const std::filesystem::path& data) {
  return fs::join(data, kMainSaveBackups);
}

void DataDir::own_save_backups_into(std::string& out, const std::filesystem::path& data,
                                    const instances::InstanceName& name) {
  // A name is never empty and holds no '/': appending it to the folder is adding it after one.
  fs::join_into(out, data, kOwnSaveBackups);
  out += name.as_str();
}

void DataDir::main_save_backups_into(std::string& out, const std::filesystem::path& data) {
  fs::join_into(out, data, kMainSaveBackups);
}

std::filesystem::path DataDir::first_swap_copy() const {
  return path / "save-backups" / "usual-before-first-swap";
}

}  // namespace orvik
