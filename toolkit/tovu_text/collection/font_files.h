#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovu_text::collection {

// One font file carried inside the program, as shipped.
struct FontFile {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

// The carried font files in registration order.
std::span<const FontFile> font_files();

}  // namespace tovu_text::collection
