#include "database.h"

#include "ucd.h"

namespace ucd {

std::expected<const nlohmann::json*, std::string> Database::entries(const std::string& file) {
  auto it = files_.find(file);
  if (it == files_.end()) {
    auto j = load(dir_, file);
    if (!j) return std::unexpected(j.error());
    it = files_.emplace(file, std::move(*j)).first;
  }
  // Each file holds one object whose single member is the entry list.
  const nlohmann::json& root = it->second;
  if (!root.is_object() || root.size() != 1 || !root.begin()->is_array())
    return std::unexpected(file + " does not hold one entry list");
  return &*root.begin();
}

}  // namespace ucd
