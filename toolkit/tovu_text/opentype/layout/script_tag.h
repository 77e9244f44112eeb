#pragma once

#include <array>
#include <cstddef>

#include "tovu_text/tag.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::opentype::layout {

// Up to two tags, the newer Indic tag first.
struct ScriptTags {
  std::array<Tag, 2> tags{};
  std::size_t count = 0;

  const Tag* begin() const { return tags.data(); }
  const Tag* end() const { return tags.data() + count; }
};

// The OpenType script tags to try for a Unicode script, in order; none for the weak scripts.
ScriptTags opentype_script_tags(unicode::Script script);

}  // namespace tovu_text::opentype::layout
