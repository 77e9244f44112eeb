#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tovu_text/opentype/layout/layout_table.h"

namespace tovu_text::opentype::layout {

// A language system: its feature indices and the optional required feature.
struct LangSys {
  Bytes feature_indices;  // u16 each
  std::optional<std::uint16_t> required_feature;

  std::size_t count() const { return feature_indices.size() / 2; }
  std::uint16_t operator[](std::size_t i) const {
    return u16_unchecked(feature_indices.data() + 2 * i);
  }
};

struct ScriptTable {
  Bytes bytes;
  Bytes lang_sys_records;  // 6 bytes each: tag, offset
  std::optional<Bytes> default_lang_sys;
};

struct ScriptList {
  // The language system for the first usable of the tags, then "DFLT", "dflt", "latn"; the
  // given language, else the "dflt" record, else the default language system.
  static std::optional<LangSys> select(const ListView& scripts, std::span<const Tag> tags,
                                       std::optional<Tag> language);
};

}  // namespace tovu_text::opentype::layout
