#include "paths.h"

#include <string>
#include <string_view>

namespace orvik {
namespace {

// base / tail for a relative tail, made as one string and parsed once: each step of a chain of
// operator/ copies every component so far, and the details pane asks every frame.
std::filesystem::path joined(const std::filesystem::path& base, std::string_view tail) {
  std::string text;
  text.reserve(base.native().size() + 1 + tail.size());
  text = base.native();
  if (!text.empty() && text.back() != '/') text += '/';
  text += tail;
  return std::filesystem::path(std::move(text));
}

}  // namespace

std::filesystem::path DataDir::own_save_backups_dir(const instances::InstanceName& name) const {
  std::filesystem::path dir = joined(path, "save-backups/auto/instances");
  dir /= name.as_str();
  return dir;
}

std::filesystem::path DataDir::main_save_backups_dir() const {
  return joined(path, "save-backups/auto/main-save");
}

}  // namespace orvik
