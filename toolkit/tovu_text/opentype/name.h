#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tovu_text/font_error.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

// One record of the name table whose string lies inside the table.
struct NameRecord {
  std::size_t start = 0;  // absolute within the table bytes given to the parser
  std::size_t length = 0;
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
};

struct FontNames {
  std::string family;
  std::string subfamily;
  std::optional<std::string> full_name;
  std::optional<std::string> postscript_name;

  static std::expected<FontNames, FontError> parse(Bytes table);
};

// UTF-16BE to UTF-8; a trailing odd byte is ignored, unpaired surrogates become U+FFFD.
std::string decode_utf16_be(Bytes bytes);

}  // namespace tovu_text::opentype
