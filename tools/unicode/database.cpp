/*
 * Loads database files on first request, keeps the parsed JSON for later ones, and hands out
 * pointers to the content after checking its shape.
 */
#include "database.h"

#include "ucd.h"

namespace ucd {

std::expected<const nlohmann::json*, std::string> Database::member(const std::string& file) {
  auto it = files_.find(file);
  if (it == files_.end()) {
    auto j = load(dir_, file);
    if (!j) return std::unexpected(j.error());
    // Map nodes do not move when more files are added, so pointers given out earlier hold for as
    // long as the Database lives. A failed load is not remembered.
    it = files_.emplace(file, std::move(*j)).first;
  }
  // Each file holds one object whose single member is the content.
  const nlohmann::json& root = it->second;
  if (!root.is_object() || root.size() != 1)
    return std::unexpected(file + " does not hold a single member");
  return &*root.begin();
}

std::expected<const nlohmann::json*, std::string> Database::entries(const std::string& file) {
  auto m = member(file);
  // A load error passes through unchanged.
  if (m && !(*m)->is_array()) return std::unexpected(file + " does not hold an entry list");
  return m;
}

std::expected<const nlohmann::json*, std::string> Database::object(const std::string& file) {
  auto m = member(file);
  if (m && !(*m)->is_object()) return std::unexpected(file + " does not hold an object");
  return m;
}

}  // namespace ucd
