#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "gd/catalog_entry.h"
#include "gd/catalog_error.h"

namespace orvik::gd {

// The releases the launcher can download, sorted Windows first, newest version first within
// a platform. Built once at start-up and never changed.
class Catalog {
 public:
  // The compiled-in table. Stops the program when it doesn't parse.
  static Catalog bundled();
  // Parses a table text ("version platform manifest" per line, "#" comments).
  static std::expected<Catalog, CatalogError> parse(std::string_view text);

  // The first entry of that exact version and platform.
  std::optional<CatalogEntry> find(const GdVersion& version, GdPlatform platform) const;
  // The entries of one platform, in table order (newest first).
  std::vector<CatalogEntry> for_platform(GdPlatform platform) const;

  const std::vector<CatalogEntry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<CatalogEntry> entries_;
};

// The compiled-in table text.
std::string_view bundled_catalog_text();

}  // namespace orvik::gd
