#pragma once

#include <string_view>

namespace orvik::update {

// Whether the SHA-256 digest of the bytes, written in lower-case hexadecimal, equals the
// expected text exactly. Callers lower-case the expected text where they read it.
bool verify(std::string_view bytes, std::string_view expected);

}  // namespace orvik::update
