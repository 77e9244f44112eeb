/*
 * Scales font metrics to pixels and seals finished lines and runs into shared, immutable layout
 * data. The overall size is worked out once in create, so the getters only read it.
 */
#include "tovu_text/layout/text_layout.h"

#include <atomic>
#include <cmath>

namespace tovu_text::layout {
namespace {

// Relaxed order is enough for the counter: ids need only be unique, and no other data is published
// through it.
std::atomic<std::uint64_t> next_layout_id{1};

}  // namespace

ScaledMetrics ScaledMetrics::of(const Font& font, float size) {
  const FontMetrics& m = font.metrics();
  // A face with 0 units per em gets all-zero metrics; heights it does not report stay empty
  // instead of becoming 0.
  const float s = font.units_per_em() == 0 ? 0.0f : size / static_cast<float>(font.units_per_em());
  auto scale = [&](std::int16_t v) { return static_cast<float>(v) * s; };
  ScaledMetrics out;
  if (m.x_height) out.x_height = scale(*m.x_height);
  if (m.cap_height) out.cap_height = scale(*m.cap_height);
  out.ascent = scale(m.ascent);
  out.descent = scale(m.descent);
  out.line_gap = scale(m.line_gap);
  out.underline_position = scale(m.underline_position);
  out.underline_thickness = scale(m.underline_thickness);
  out.strikeout_position = scale(m.strikeout_position);
  out.strikeout_size = scale(m.strikeout_size);
  return out;
}

TextLayout TextLayout::create(std::vector<Line> lines, std::vector<PositionedRun> runs,
                              TextBoundaries boundaries, std::size_t text_len, bool rtl,
                              bool truncated) {
  auto data = std::make_shared<LayoutData>();
  for (const Line& line : lines) {
    const float edge = line.x + line.width;
    if (!std::isnan(edge) && edge > data->width) data->width = edge;
  }
  // This must be read before `lines` is moved from below.
  data->height = lines.empty() ? 0.0f : lines.back().top + lines.back().height;
  data->lines = std::move(lines);
  data->runs = std::move(runs);
  data->boundaries = std::move(boundaries);
  data->text_len = text_len;
  data->rtl = rtl;
  data->truncated = truncated;
  data->id = next_layout_id.fetch_add(1, std::memory_order_relaxed);
  return TextLayout(std::move(data));
}

}  // namespace tovu_text::layout
