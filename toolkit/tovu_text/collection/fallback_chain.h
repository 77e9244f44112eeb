#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tovu_text/collection/family_faces.h"
#include "tovu_text/collection/font_query.h"
#include "tovu_text/font.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::collection {

// A character that shows whether a font serves a script; none for most scripts.
std::optional<char32_t> sample_character(unicode::Script script);

// The fonts to try, in order, when the query's own face lacks a character.
struct FallbackChain {
  std::vector<Font> fonts;

  // Every family except the query's own, by its best face for the query: faces that have the
  // script's sample character first, then faces of the query's slant, else registration order.
  static FallbackChain build(std::span<const FamilyFaces> families, std::size_t query_family,
                             const FontQuery& query, unicode::Script script);
};

}  // namespace tovu_text::collection
