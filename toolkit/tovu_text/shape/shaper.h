#pragma once

// Shapes one run: one font, script, direction, language and list of requested features.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "tovu_text/font.h"
#include "tovu_text/shape/shape_plan.h"
#include "tovu_text/shape/shape_plan_cache.h"
#include "tovu_text/shape/shaped_run.h"

namespace tovu_text::shape {

struct ShapeRequest {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view text;
  std::span<const FeatureSetting> features;
  Font font;
  unicode::Script script = unicode::Script::Unknown;
  std::optional<Tag> language;
  bool right_to_left = false;
};

ShapedRun shape_with_cache(const ShapeRequest& request, ShapePlanCache& cache);

// Default-ignorable code points, hidden by shaping.
bool is_default_ignorable(char32_t c);
bool is_variation_selector(char32_t c);

}  // namespace tovu_text::shape
