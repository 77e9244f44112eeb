#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tovu_text/font.h"
#include "tovu_text/font_data.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::collection {

// A source of platform fonts, supplied by an embedding program; this program installs none.
class PlatformFontSource {
 public:
  virtual ~PlatformFontSource() = default;
  // The font files that cover a script; asked once per script.
  virtual std::vector<FontData> fonts_for_script(unicode::Script script) = 0;
};

// The fonts among the data that parse as face 0, in order; the others are dropped silently.
std::vector<Font> parse_platform_fonts(std::vector<FontData> data);

class SystemFallback {
 public:
  void set_source(std::unique_ptr<PlatformFontSource> source) { source_ = std::move(source); }

  // The first platform font for the script that has the character.
  std::optional<Font> first_covering(unicode::Script script, char32_t c);

 private:
  std::unique_ptr<PlatformFontSource> source_;
  std::unordered_map<unicode::Script, std::vector<Font>> cache_;
};

}  // namespace tovu_text::collection
