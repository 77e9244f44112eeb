/*
 * Parses each carried font over its static bytes, keeping the order of font_files(), and stops the
 * program at the first failure with the file's name and the parse error.
 */
#include "tovu_text/collection/bundled.h"

#include <fmt/format.h>

#include "tovu_text/collection/font_files.h"
#include "tovu_text/stop.h"

namespace tovu_text::collection {

std::vector<Font> bundled_fonts() {
  std::vector<Font> fonts;
  for (const FontFile& file : font_files()) {
    auto font = Font::parse(FontData::from_static(file.bytes), 0);
    if (!font) {
      stop_program(
          fmt::format("bundled font {} failed to parse: {}", file.name, font.error().message()));
    }
    fonts.push_back(std::move(*font));
  }
  return fonts;
}

}  // namespace tovu_text::collection
