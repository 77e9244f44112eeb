#pragma once

#include <cstdint>
#include <optional>

#include "gd/version.h"

namespace orvik::gd {

// The version of the Windows build whose GeometryDash.exe carries this PE time stamp. 2.011
// and 2.020 shipped one executable: the stamp gives 2.011.
std::optional<GdVersion> version_for_timestamp(std::uint32_t timestamp);

// True when both versions are builds of one executable (same time stamp), so recognising
// the file can't tell them apart.
bool share_build_timestamp(const GdVersion& a, const GdVersion& b);

}  // namespace orvik::gd
