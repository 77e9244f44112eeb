/*
 * Places one line: position_line puts the pieces in visual order, sums their advances to align the
 * line, takes the vertical metrics from the faces and styles in it, and last moves a pen from left
 * to right to place runs and glyphs. The metrics pass has to come before the pen pass, since each
 * run stores the line's shared baseline.
 */
#include "tovu_text/layout/line_positioner.h"

#include <algorithm>
#include <cmath>

#include "tovu_text/stop.h"

namespace tovu_text::layout {

// `free` is the width left beside the content and turns negative when the content overflows: at
// -20, Center gives -10, so the line sticks out equally on both sides.
float align_offset(TextAlign align, bool rtl, float free) {
  switch (align) {
    case TextAlign::Start:
      return rtl ? free : 0;
    case TextAlign::End:
      return rtl ? 0 : free;
    case TextAlign::Left:
      return 0;
    case TextAlign::Center:
      return free * 0.5f;
    default:
      return free;
  }
}

namespace {

struct Vertical {
  float ascent = 0, descent = 0, led_ascent = 0, led_descent = 0;

  // NaN never wins a maximum.
  static void raise(float& m, float v) {
    if (v > m) m = v;
  }
  void add(const Font& font, const TextStyle& style, bool clamp) {
    const ScaledMetrics m = ScaledMetrics::of(font, style.size);
    const float natural = m.ascent + m.descent + m.line_gap;
    float lh = natural;
    if (style.line_height.kind == LineHeight::Kind::Relative) {
      lh = style.size * style.line_height.value;
    } else if (style.line_height.kind == LineHeight::Kind::Pixels) {
      lh = style.line_height.value;
    }
    // The space beyond ascent and descent is split evenly above and below. Ascent 12, descent 4
    // and a line height of 24 give half = 4, so 16 above the baseline and 8 below. A smaller line
    // height makes half negative and pulls the lines together.
    const float half = (lh - (m.ascent + m.descent)) * 0.5f;
    auto c = [&](float v) { return clamp ? std::max(v, 0.0f) : v; };
    raise(ascent, c(m.ascent));
    raise(descent, c(m.descent));
    // Each side has its own maximum, so mixed runs can make a line taller than any one of them:
    // 16/8 beside 10/12 gives 16 + 12 = 28.
    raise(led_ascent, c(m.ascent + half));
    raise(led_descent, c(m.descent + half));
  }
};

const TextStyle& style_at(const ResolvedStyles& styles, std::size_t index) {
  if (index >= styles.styles.size()) stop_program("style index out of range");
  return styles.styles[index];
}

}  // namespace

Line position_line(const LineGeometry& g, std::vector<PositionedRun>& runs) {
  // Visual order: each visual run takes the pieces that start in it.
  std::vector<const ScaledRun*> remaining;
  remaining.reserve(g.pieces.size());
  for (const ScaledRun& p : g.pieces) remaining.push_back(&p);
  std::vector<const ScaledRun*> ordered;
  ordered.reserve(g.pieces.size() + 1);
  for (const bidi::VisualRun& v : g.visual) {
    const std::size_t from = ordered.size();
    // Taking a piece also removes it from `remaining`, so no piece can be placed twice. The sort
    // below restores logical order whatever order the predicate ran in.
    std::erase_if(remaining, [&](const ScaledRun* p) {
      if (p->start < v.start || p->start >= v.end) return false;
      ordered.push_back(p);
      return true;
    });
    std::stable_sort(ordered.begin() + from, ordered.end(),
                     [](const ScaledRun* a, const ScaledRun* b) { return a->start < b->start; });
    // Only the order of the pieces is reversed; the glyphs inside each piece are already in visual
    // order.
    if (v.level & 1) std::reverse(ordered.begin() + from, ordered.end());
  }
  ordered.insert(ordered.end(), remaining.begin(), remaining.end());
  if (g.ellipsis) {
    if (g.rtl) {
      ordered.insert(ordered.begin(), g.ellipsis);
    } else {
      ordered.push_back(g.ellipsis);
    }
  }

  float total = 0, trailing = 0;
  for (const ScaledRun* r : ordered) {
    for (const ScaledGlyph& glyph : r->glyphs) {
      total += glyph.advance;
      // Trailing white space is still drawn but does not count for alignment: a total of 110 with
      // 10 trailing aligns as 100.
      if (glyph.cluster >= g.trimmed_end && glyph.cluster < g.visible_end) {
        trailing += glyph.advance;
      }
    }
  }
  const float content = total - trailing;
  const float lead = g.rtl ? trailing : 0;
  const float offset = g.width ? align_offset(g.align, g.rtl, *g.width - content) : 0;

  Vertical v;
  for (const ScaledRun* r : ordered) v.add(r->font, style_at(*g.styles, r->style_index), false);
  if (ordered.empty() && g.empty_face) {
    v.add(*g.empty_face, style_at(*g.styles, g.empty_style), true);
  }
  const float baseline = g.top + v.led_ascent;

  // In a right-to-left line the trailing space lies left of the content. With offset 100 and 10
  // trailing, the pen starts at 90 and the content still begins at 100.
  float pen = offset - lead;
  for (const ScaledRun* r : ordered) {
    const TextStyle& style = style_at(*g.styles, r->style_index);
    PositionedRun out{.glyphs = {},
                      .metrics = ScaledMetrics::of(r->font, style.size),
                      .size = style.size,
                      .paint = style.paint,
                      .font = r->font,
                      .range = {r->start, r->end},
                      .x = pen,
                      .baseline = baseline,
                      .width = 0,
                      .underline = style.underline,
                      .strikethrough = style.strikethrough,
                      .level = r->level};
    out.glyphs.reserve(r->glyphs.size());
    float p = 0;
    for (const ScaledGlyph& glyph : r->glyphs) {
      out.glyphs.push_back({glyph.cluster, p + glyph.x_offset, -glyph.y_offset, glyph.advance,
                            glyph.glyph});
      p += glyph.advance;
    }
    out.width = p;
    pen += p;
    runs.push_back(std::move(out));
  }

  // The run range matches the appended runs only if g.first_run was runs.size() on entry.
  return Line{.range = g.range,
              .run_range = {g.first_run, g.first_run + ordered.size()},
              .x = offset,
              .top = g.top,
              .baseline = baseline,
              .height = v.led_ascent + v.led_descent,
              .width = content,
              .ascent = v.ascent,
              .descent = v.descent,
              .ends_paragraph = g.ends_paragraph};
}

}  // namespace tovu_text::layout
