#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace orvik::launch {

// Whether a Windows executable carries Steam's DRM wrapper: a section named ".bind" in a PE
// header that lies wholly within the file's first 4096 bytes. Never fails: anything that
// cannot be read is "no".
bool has_steam_drm(const std::filesystem::path& exe);
// The same for a path given as text; allocates nothing.
bool has_steam_drm(const char* exe);

using SectionName = std::array<unsigned char, 8>;

// The 8-byte names of count section-table entries starting at table_offset; none unless the
// whole table's names lie within bytes.
std::optional<std::vector<SectionName>> section_names(std::span<const unsigned char> bytes,
                                                      std::uint64_t table_offset,
                                                      std::uint16_t count);

// The same test on bytes already read.
bool has_steam_drm_header(std::span<const unsigned char> bytes);

}  // namespace orvik::launch
