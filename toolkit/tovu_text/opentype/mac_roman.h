#pragma once

#include <string>

#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

// Mac OS Roman bytes to UTF-8: ASCII below 0x80, the published table above (0xDB is the euro
// sign, 0xF0 the Apple logo at U+F8FF).
std::string decode_mac_roman(Bytes bytes);

}  // namespace tovu_text::opentype
