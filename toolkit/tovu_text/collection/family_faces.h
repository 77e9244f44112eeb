#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_text/collection/font_query.h"
#include "tovu_text/font.h"

namespace tovu_text::collection {

struct Face {
  Font font;
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
};

// Full Unicode lower-casing of UTF-8 text: the key family names are matched by.
std::string lower_case_key(std::string_view name);

// One family: its name as first given, the lower-cased key, and its faces in the order added.
struct FamilyFaces {
  std::shared_ptr<const std::string> name;
  std::string key;
  std::vector<Face> faces;

  explicit FamilyFaces(std::string_view family_name)
      : name(std::make_shared<const std::string>(family_name)), key(lower_case_key(family_name)) {}

  // The face font matching picks for the query; null when the family has none.
  const Face* best_face(const FontQuery& query) const;
};

}  // namespace tovu_text::collection
