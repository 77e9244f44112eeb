#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "gd/version.h"

namespace orvik::gd {

using Uuid = std::array<std::uint8_t, 16>;

// Upper-case hexadecimal grouped 8-4-4-4-12.
std::string uuid_text(const Uuid& uuid);

// The version of the macOS build whose executable slice carries this LC_UUID. Universal
// builds have one UUID per slice.
std::optional<GdVersion> version_for_uuid(const Uuid& uuid);

}  // namespace orvik::gd
