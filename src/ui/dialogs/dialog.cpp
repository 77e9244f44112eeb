#include "ui/dialogs/dialog.h"

#include <algorithm>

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
  if (target.is_absolute()) return target.lexically_normal();
  // A relative target counts from the folder that holds the link.
  const std::filesystem::path base = folder.parent_path();
  std::filesystem::path named = (base / target).lexically_normal();
  if (std::ranges::none_of(target, [](const std::filesystem::path& s) { return s == ".."; })) {
    return named;
  }
  // Its ".." steps back from where that folder really is, which the folder's path doesn't say
  // when it runs through a link. The path as named still reads best where it leads there too.
  std::filesystem::path real = std::filesystem::canonical(base, ec);
  if (ec) return named;
  std::filesystem::path stepped = (real / target).lexically_normal();
  if (std::filesystem::equivalent(named, stepped, ec) && !ec) return named;
  return stepped;
}

}  // namespace

Dialog Dialog::delete_(const instances::Instance& instance) {
  return Dialog{Delete{std::string(instance.name.as_str()), instance.config.game_folder,
                       delete_link_target(instance.folder)}};
}

}  // namespace orvik::ui::dialogs
