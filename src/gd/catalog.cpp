/*
 * Turns the release table's text into a sorted list of entries and answers lookups on it. Parsing
 * stops at the first bad line and returns its error; the compiled-in text takes the same path, but
 * there an error ends the program. The lookups scan the sorted list and return copies.
 */
#include "gd/catalog.h"

#include <algorithm>

#include "format/text.h"
#include "platform/fatal.h"

namespace orvik::gd {

Catalog Catalog::bundled() {
  auto catalog = parse(bundled_catalog_text());
  if (!catalog) platform::fatal(fmt::format("bad catalog.txt: {}", catalog.error().message()));
  return std::move(*catalog);
}

std::expected<Catalog, CatalogError> Catalog::parse(std::string_view text) {
  Catalog catalog;
  // Runs parallel to entries_: element i is the line that entry i came from, so a duplicate's
  // error can name both lines.
  std::vector<std::size_t> line_numbers;
  auto invalid = [](std::size_t line, std::string reason) {
    return std::unexpected(CatalogError{CatalogError::Invalid{line, std::move(reason)}});
  };
  for (const TextLine& line : text_lines(text)) {
    std::vector<std::string_view> fields = format::split_white_space(line.text);
    if (fields.size() != 3) {
      return invalid(
          line.number,
          fmt::format("expected \"version platform manifest\", got {} fields", fields.size()));
    }
    auto version = GdVersion::from_str(fields[0]);
    if (!version) return invalid(line.number, version.error().message());
    auto platform = platform_from_str(fields[1]);
    if (!platform) return invalid(line.number, platform.error().message());
    auto manifest = ManifestId::from_str(fields[2]);
    if (!manifest) return invalid(line.number, manifest.error().message());

    // Versions compare by value here, so 2.2 and 2.20 for one platform count as duplicates.
    for (std::size_t i = 0; i < catalog.entries_.size(); ++i) {
      const CatalogEntry& earlier = catalog.entries_[i];
      if (earlier.platform == *platform && earlier.version == *version) {
        return std::unexpected(CatalogError{
            CatalogError::Duplicate{line.number, line_numbers[i], *version, *platform}});
      }
    }
    catalog.entries_.push_back(CatalogEntry{std::move(*version), *manifest, *platform});
    line_numbers.push_back(line.number);
  }
  // Sorting has to wait for the end of the loop, because moving entries earlier would break their
  // match with line_numbers. Platforms follow the enum's order, which puts Windows first, and
  // versions descend.
  std::ranges::stable_sort(catalog.entries_, [](const CatalogEntry& a, const CatalogEntry& b) {
    if (a.platform != b.platform) return a.platform < b.platform;
    return a.version > b.version;
  });
  return catalog;
}

// Parsing admits each pair of version and platform once, so the first match is the only one.
std::optional<CatalogEntry> Catalog::find(const GdVersion& version, GdPlatform platform) const {
  auto it = std::ranges::find_if(entries_, [&](const CatalogEntry& e) {
    return e.platform == platform && e.version == version;
  });
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

std::vector<CatalogEntry> Catalog::for_platform(GdPlatform platform) const {
  std::vector<CatalogEntry> out;
  for (const CatalogEntry& e : entries_) {
    if (e.platform == platform) out.push_back(e);
  }
  return out;
}

}  // namespace orvik::gd
