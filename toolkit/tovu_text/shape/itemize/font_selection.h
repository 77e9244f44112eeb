#pragma once
// One font per text unit, so that a cluster is never drawn from two fonts.

#include <optional>
#include <string_view>

#include "tovu_text/collection/font_collection.h"
#include "tovu_text/font.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::shape::itemize {

// The font chosen for the unit before, with the script it was chosen for.
struct FontSelection {
  Font font;
  unicode::Script script = unicode::Script::Common;
};

// Variation selectors and format or control characters do not choose fonts.
bool is_significant_for_font(char32_t c);

Font select_font(collection::FontCollection& collection, const collection::FontQuery& query,
                 const Font& primary, const std::optional<FontSelection>& previous,
                 unicode::Script script, std::string_view unit);

}  // namespace tovu_text::shape::itemize
