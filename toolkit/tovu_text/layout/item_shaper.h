#pragma once
// Shapes items, pieces of items and stand-alone strings of one layout request.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tovu_text/font.h"
#include "tovu_text/layout/scaled_run.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_text/shape/shape_plan.h"
#include "tovu_text/shape/shape_plan_cache.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::layout {

class ItemShaper {
 public:
  ItemShaper(std::string_view text, std::span<const TextStyle> styles,
             shape::ShapePlanCache& cache);

  ScaledRun shape_range(const Font& font, unicode::Script script, std::uint8_t level,
                        std::size_t style_index, std::size_t start, std::size_t end);
  ScaledRun shape_standalone(std::string_view text, const Font& font, bool rtl,
                             std::size_t style_index);
  // The glyphs of [start, end) inside `run`: sliced when both cuts are safe to break,
  // shaped again otherwise.
  ScaledRun piece(const ScaledRun& run, std::size_t start, std::size_t end);

  // Whether `piece` can slice at `offset` without shaping again.
  static bool is_safe_cut(const ScaledRun& run, std::size_t offset);

 private:
  ScaledRun shape(std::string_view text, const Font& font, unicode::Script script,
                  std::uint8_t level, std::size_t style_index, std::size_t start,
                  std::size_t end);
  const TextStyle& style(std::size_t index) const;

  std::string_view text_;
  std::span<const TextStyle> styles_;
  std::vector<std::vector<shape::FeatureSetting>> features_;  // per style
  shape::ShapePlanCache& cache_;
};

}  // namespace tovu_text::layout
