#include "ui/dialogs/dialog.h"

namespace orvik::ui::dialogs {

std::optional<gd::GdVersion> newest(const gd::Catalog& catalog, gd::GdPlatform platform) {
  for (const gd::CatalogEntry& entry : catalog) {
    if (entry.platform == platform) return entry.version;
  }
  return std::nullopt;
}

Dialog Dialog::new_instance(const gd::Catalog& catalog) {
  // The Windows build is the one that runs here.
  NewInstance start;
  start.platform = gd::GdPlatform::Windows;
  start.version = newest(catalog, start.platform);
  return Dialog{std::move(start)};
}

Dialog Dialog::rename(const instances::Instance& instance) {
  std::string name(instance.name.as_str());
  return Dialog{Rename{name, name}};
}

namespace {

std::optional<std::filesystem::path> delete_link_target(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec))) {
    return std::nullopt;
  }
  std::filesystem::path target = std::filesystem::read_symlink(folder, ec);
  // Still a link, even when where it leads can't be told.
  if (ec) return std::filesystem::path();
  // A relative target counts from the folder that holds the link.
  return (folder.parent_path() / target).lexically_normal();
}

}  // namespace

Dialog Dialog::delete_(const instances::Instance& instance) {
  return Dialog{Delete{std::string(instance.name.as_str()), instance.config.game_folder,
                       delete_link_target(instance.folder)}};
}

}  // namespace orvik::ui::dialogs
