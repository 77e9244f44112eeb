/*
 * Turns byte ranges of the request's text into scaled glyph runs, with shaping plans taken from a
 * shared cache. Items are shaped whole first; pieces for single lines are then copied out of those
 * runs where the glyphs allow it and shaped afresh where they do not. The text, the styles and the
 * cache are borrowed, so they must outlive the shaper.
 */
#include "tovu_text/layout/item_shaper.h"

#include <algorithm>

#include "tovu_text/shape/shaper.h"
#include "tovu_text/stop.h"

namespace tovu_text::layout {

ItemShaper::ItemShaper(std::string_view text, std::span<const TextStyle> styles,
                       shape::ShapePlanCache& cache)
    : text_(text), styles_(styles), cache_(cache) {
  // Converted once per style and kept in step with `styles_`, so that one index serves both lists.
  features_.reserve(styles.size());
  for (const TextStyle& s : styles) {
    std::vector<shape::FeatureSetting> f;
    f.reserve(s.features.size());
    for (const FontFeature& feature : s.features) {
      shape::FeatureSetting setting;
      setting.tag.bytes = feature.tag;
      setting.value = feature.value;
      f.push_back(setting);
    }
    features_.push_back(std::move(f));
  }
}

const TextStyle& ItemShaper::style(std::size_t index) const {
  if (index >= styles_.size()) stop_program("style index out of range");
  return styles_[index];
}

ScaledRun ItemShaper::shape(std::string_view text, const Font& font, unicode::Script script,
                            std::uint8_t level, std::size_t style_index, std::size_t start,
                            std::size_t end) {
  // style() stops the program on a bad index, so it must run before the unchecked
  // `features_[style_index]` below.
  const TextStyle& s = style(style_index);
  const shape::ShapeRequest request{.start = start,
                                    .end = end,
                                    .text = text,
                                    .features = features_[style_index],
                                    .font = font,
                                    .script = script,
                                    .language = std::nullopt,
                                    .right_to_left = (level & 1) != 0};
  const shape::ShapedRun shaped = shape::shape_with_cache(request, cache_);
  return ScaledRun::from_shaped(shaped, script, level, style_index, s.size, s.letter_spacing);
}

ScaledRun ItemShaper::shape_range(const Font& font, unicode::Script script, std::uint8_t level,
                                  std::size_t style_index, std::size_t start, std::size_t end) {
  return shape(text_, font, script, level, style_index, start, end);
}

ScaledRun ItemShaper::shape_standalone(std::string_view text, const Font& font, bool rtl,
                                       std::size_t style_index) {
  // Offsets and clusters count from the start of the given string, not of the request's text; the
  // caller has to remap them.
  return shape(text, font, unicode::Script::Common, rtl ? 1 : 0, style_index, 0, text.size());
}

bool ItemShaper::is_safe_cut(const ScaledRun& run, std::size_t offset) {
  if (offset == run.start || offset == run.end) return true;
  bool found = false;
  for (const ScaledGlyph& g : run.glyphs) {
    // A cut needs a glyph that starts a cluster there, and none of that cluster's glyphs may be
    // unsafe. With clusters 0, 3, 5, offset 4 is inside a cluster and so is refused.
    if (g.cluster != offset) continue;
    if (g.unsafe_to_break) return false;
    found = true;
  }
  return found;
}

ScaledRun ItemShaper::piece(const ScaledRun& run, std::size_t start, std::size_t end) {
  if (!is_safe_cut(run, start) || !is_safe_cut(run, end)) {
    // Shapes from `text_`, so `run` has to come from shape_range; the offsets of a stand-alone run
    // mean something else.
    return shape_range(run.font, run.script, run.level, run.style_index, start, end);
  }
  ScaledRun out{.glyphs = {},
                .font = run.font,
                .style_index = run.style_index,
                .start = start,
                .end = end,
                .script = run.script,
                .level = run.level};
  // Selecting by cluster rather than by position works for both directions and keeps the glyphs in
  // their order.
  auto inside = [&](const ScaledGlyph& g) { return g.cluster >= start && g.cluster < end; };
  // One allocation per piece, not one per doubling.
  out.glyphs.reserve(static_cast<std::size_t>(
      std::count_if(run.glyphs.begin(), run.glyphs.end(), inside)));
  for (const ScaledGlyph& g : run.glyphs) {
    if (inside(g)) out.glyphs.push_back(g);
  }
  return out;
}

}  // namespace tovu_text::layout
