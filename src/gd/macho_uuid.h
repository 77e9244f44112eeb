#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gd/mac_build.h"

namespace orvik::gd {

// File offsets of the Mach-O slices of an executable, from its first bytes: every slice of
// a universal file (32- or 64-bit fat entries), offset 0 for a thin 64-bit file. Nothing for
// anything else, or when the fat table runs past the given bytes.
std::optional<std::vector<std::uint64_t>> macho_slices(std::span<const std::uint8_t> head);

// The LC_UUID of a 64-bit Mach-O slice, from the slice's first bytes. Only the given bytes
// are looked at.
std::optional<Uuid> slice_uuid(std::span<const std::uint8_t> slice);

}  // namespace orvik::gd
