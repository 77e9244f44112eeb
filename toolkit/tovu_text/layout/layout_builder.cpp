/*
 * Builds a finished layout from text and styles in three passes. The first splits the text into
 * paragraphs, shapes each one whole and breaks it into pending lines. The second decides whether
 * text was cut off or is too wide, and shortens lines with an ellipsis. The third reorders each
 * line for display and stacks it below the one before. Positioning has to wait for the second
 * pass, because an ellipsis changes where a line's visible text ends.
 */
#include "tovu_text/layout/layout_builder.h"

#include <limits>
#include <optional>

#include "tovu_text/bidi/bidi_paragraph.h"
#include "tovu_text/layout/cluster_widths.h"
#include "tovu_text/layout/ellipsis.h"
#include "tovu_text/layout/item_shaper.h"
#include "tovu_text/layout/line_breaker.h"
#include "tovu_text/layout/line_slices.h"
#include "tovu_text/layout/line_positioner.h"
#include "tovu_text/layout/paragraphs.h"
#include "tovu_text/layout/style_runs.h"
#include "tovu_text/layout/white_space.h"
#include "tovu_text/segment/line_break.h"
#include "tovu_text/shape/item.h"
#include "tovu_text/shape/itemize/font_selection.h"
#include "tovu_text/shape/itemize/script_runs.h"
#include "tovu_text/shape/itemize/text_units.h"

namespace tovu_text::layout {
namespace {

using shape::itemize::StyleRun;

// Kept until the last pass, since lines are cut from `runs` and measured with `widths`. `span` and
// the runs use offsets of the whole text, whereas `bidi` counts from the paragraph's start.
struct ShapedParagraph {
  bidi::BidiParagraph bidi;
  std::vector<ScaledRun> runs;
  ClusterWidths widths;
  ParagraphSpan span;
};

// A line before positioning. `end` covers everything the line owns and `visible_end` only what is
// drawn: for "ab\n" they are 3 and 2. `paragraph` indexes the list of shaped paragraphs.
struct PendingLine {
  std::optional<ScaledRun> ellipsis;
  std::size_t paragraph = 0;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t visible_end = 0;
};

std::optional<Font> primary_face(const collection::FontCollection& fonts,
                                 const collection::FontQuery& query) {
  const auto family = fonts.resolve_family(query);
  if (!family) return std::nullopt;
  const auto* face = fonts.families()[*family].best_face(query);
  if (!face) return std::nullopt;
  return face->font;
}

collection::FontQuery query_of(const StyleRun& r) {
  return {r.family, r.weight, r.style};
}

// Units merged into items of one run, level, script and font.
void build_items(std::string_view text, std::span<const StyleRun> runs,
                 std::span<const shape::itemize::TextUnit> units,
                 std::span<const unicode::Script> scripts, collection::FontCollection& fonts,
                 std::vector<shape::Item>& items) {
  std::optional<Font> primary;
  std::optional<shape::itemize::FontSelection> previous;
  // An index that no unit has, so the first unit looks up its face.
  std::size_t last_run = runs.size();
  const std::size_t n = std::min(units.size(), scripts.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& unit = units[i];
    const StyleRun& r = runs[unit.run];
    if (unit.run != last_run) {
      last_run = unit.run;
      primary = primary_face(fonts, query_of(r));
      // The previous choice steers font selection, and it must not carry over from one style run
      // to the next.
      previous.reset();
      if (!primary) {
        // One style run without a face empties the paragraph's whole list, including the items
        // already built.
        items.clear();
        return;
      }
    }
    const Font font =
        shape::itemize::select_font(fonts, query_of(r), *primary, previous, scripts[i],
                                    text.substr(unit.start, unit.end - unit.start));
    previous = shape::itemize::FontSelection{font, scripts[i]};
    if (!items.empty()) {
      shape::Item& last = items.back();
      // Units join only if they touch and agree in everything shaping depends on: [0, 1) and [1,
      // 2) in one font become [0, 2). Comparing the style index instead of the run lets
      // neighbouring runs of one style join.
      if (last.style_index == r.style_index && last.end == unit.start &&
          last.level == unit.level && last.script == scripts[i] && last.font.id() == font.id()) {
        last.end = unit.end;
        continue;
      }
    }
    items.push_back({unit.start, unit.end, r.style_index, font, unit.level, scripts[i]});
  }
}

}  // namespace

// Each step reads what the one before left in `scratch`: style runs, then units, then scripts.
// `items` is cleared first, so a paragraph without content leaves it empty.
void paragraph_items(std::string_view text, const ResolvedStyles& styles, const ParagraphSpan& p,
                     const bidi::BidiParagraph& bidi, collection::FontCollection& collection,
                     ItemScratch& scratch, std::vector<shape::Item>& items) {
  items.clear();
  styles.runs_in(p.start, p.content_end, scratch.runs);
  if (scratch.runs.empty()) return;
  shape::itemize::split_into_units(text, p.start, p.content_end, bidi, scratch.runs,
                                   scratch.units);
  shape::itemize::resolve_scripts(text, scratch.units, scratch.scripts);
  build_items(text, scratch.runs, scratch.units, scratch.scripts, collection, items);
}

TextLayout build_layout(std::string_view text, const TextStyle& style,
                        std::span<const TextSpan> spans, const LayoutOptions& options,
                        collection::FontCollection& collection, shape::ShapePlanCache& cache) {
  bidi::BidiScratch bidi_scratch;
  return build_layout(text, style, spans, options, collection, cache, bidi_scratch);
}

TextLayout build_layout(std::string_view text, const TextStyle& style,
                        std::span<const TextSpan> spans, const LayoutOptions& options,
                        collection::FontCollection& collection, shape::ShapePlanCache& cache,
                        bidi::BidiScratch& bidi_scratch) {
  const ResolvedStyles styles = ResolvedStyles::resolve(style, spans, text.size());
  TextBoundaries boundaries = TextBoundaries::create(text);
  const auto opportunities = segment::line_break_opportunities(text);
  std::vector<std::size_t> soft_breaks;
  for (const auto& b : opportunities) {
    // Mandatory breaks are left out here because split_paragraphs already handles them.
    if (!b.mandatory) soft_breaks.push_back(b.offset);
  }
  const auto paragraphs = split_paragraphs(text, opportunities);
  // A limit of 0 counts as 1, and no limit as the largest size_t.
  const std::size_t max_lines =
      options.max_lines ? std::max<std::size_t>(*options.max_lines, 1)
                        : std::numeric_limits<std::size_t>::max();
  const std::optional<float> width = effective_width(options.width);

  // The shaper keeps a view of `styles.styles`, so `styles` must stay unchanged while it is in
  // use.
  ItemShaper shaper(text, styles.styles, cache);
  std::vector<ShapedParagraph> shaped;
  std::vector<PendingLine> pending;
  ItemScratch scratch;
  std::vector<shape::Item> items;
  std::vector<TextRange> line_ranges;
  for (const ParagraphSpan& p : paragraphs) {
    // Paragraphs past the line limit are not even shaped; the truncation step below deals with
    // their text.
    if (pending.size() >= max_lines) break;
    ShapedParagraph sp{bidi::BidiParagraph::create(text.substr(p.start, p.end - p.start),
                                                   options.direction, bidi_scratch),
                       {},
                       {},
                       p};
    paragraph_items(text, styles, p, sp.bidi, collection, scratch, items);
    sp.runs.reserve(items.size());
    for (const shape::Item& item : items) {
      sp.runs.push_back(
          shaper.shape_range(item.font, item.script, item.level, item.style_index, item.start,
                             item.end));
    }
    sp.widths = ClusterWidths(sp.runs);
    break_lines({width, text, p, soft_breaks, boundaries.graphemes, &sp.widths, options.wrap},
                line_ranges);
    for (const TextRange& line : line_ranges) {
      if (pending.size() >= max_lines) break;
      // `shaped.size()` is the index this paragraph will get, as it is pushed only after its
      // lines.
      pending.push_back({std::nullopt, shaped.size(), line.start, line.end,
                         std::min(line.end, p.content_end)});
    }
    shaped.push_back(std::move(sp));
  }

  const bool ellipsis = is_ellipsis(options.overflow);
  auto ellipsize_line = [&](PendingLine& line, float w) {
    const ShapedParagraph& p = shaped[line.paragraph];
    auto e = ellipsize({text, &styles, &p.widths, &boundaries, line.start, line.visible_end, w,
                        p.bidi.level},
                       shaper, collection);
    // Without a font for the ellipsis the line is left as it was.
    if (e) {
      line.visible_end = e->cut;
      line.ellipsis = std::move(e->run);
    }
  };

  bool truncated = false;
  if (!pending.empty() && pending.back().end < text.size()) {
    PendingLine& last = pending.back();
    // Saved before `end` is stretched further down.
    const std::size_t rest = last.end;
    // Only visible text left out truncates: white space and line feeds alone do not.
    truncated = trim_trailing_white_space(text, rest, text.size()) > rest;
    if (truncated && ellipsis) {
      // Widened from the break to the paragraph's end, so the text can run on up to the ellipsis
      // instead of stopping at the last word that wrapped. Without a width all of it fits, and the
      // ellipsis follows it.
      last.visible_end = shaped[last.paragraph].span.content_end;
      ellipsize_line(last, width ? *width : std::numeric_limits<float>::infinity());
    }
    // The last line takes over the dropped text, so offsets in there still belong to a line.
    last.end = text.size();
  }

  if (width) {
    for (PendingLine& line : pending) {
      // The last line may have its ellipsis already; a second one would cut it again.
      if (line.ellipsis) continue;
      const ShapedParagraph& p = shaped[line.paragraph];
      const std::size_t t = trim_trailing_white_space(text, line.start, line.visible_end);
      // Catches lines that breaking could not make narrow enough, such as a long word that must
      // not be split. White space at the end is not measured, so it alone cannot cause truncation.
      // The flag is set even when no ellipsis is wanted.
      if (p.widths.width_between(line.start, t) > *width + kFitTolerance) {
        truncated = true;
        if (ellipsis) ellipsize_line(line, *width);
      }
    }
  }

  std::vector<Line> lines;
  std::vector<PositionedRun> positioned;
  lines.reserve(pending.size());
  std::vector<ScaledRun> pieces;
  std::vector<bidi::VisualRun> visual;
  float y = 0;
  for (const PendingLine& line : pending) {
    const ShapedParagraph& p = shaped[line.paragraph];
    const std::string_view ptext = text.substr(p.span.start, p.span.end - p.span.start);
    // Bidi data counts from the paragraph's start: in a paragraph at 100, a line [120, 140) is
    // passed as [20, 40).
    const auto levels = bidi::reset_line_levels(p.bidi.levels, ptext, line.start - p.span.start,
                                                line.visible_end - p.span.start, p.bidi.level);
    line_pieces(p.runs, line.start, line.visible_end, levels, shaper, pieces);
    // In front of an ellipsis trailing white space is inside the line, so it counts towards the
    // width.
    const std::size_t trimmed =
        line.ellipsis ? line.visible_end
                      : trim_trailing_white_space(text, line.start, line.visible_end);
    std::optional<Font> empty_face;
    std::size_t empty_style = 0;
    // A line without glyphs, such as an empty paragraph, has no run to take its height from, so
    // the face of the style at its start is looked up.
    if (pieces.empty() && !line.ellipsis) {
      empty_style = style_index_at(styles, line.start);
      const TextStyle& s = styles.styles[empty_style];
      empty_face = primary_face(collection, {s.family, s.weight, s.style});
    }
    p.bidi.visual_runs_into(ptext, line.start - p.span.start, line.visible_end - p.span.start,
                            visual, bidi_scratch.line);
    // Back to offsets of the whole text, which the pieces use.
    for (bidi::VisualRun& v : visual) {
      v.start += p.span.start;
      v.end += p.span.start;
    }
    // `first_run` is read before position_line receives `positioned`, so it marks where this
    // line's runs begin.
    const LineGeometry g{.top = y,
                         .pieces = pieces,
                         .visual = visual,
                         .ellipsis = line.ellipsis ? &*line.ellipsis : nullptr,
                         .range = {line.start, line.end},
                         .trimmed_end = trimmed,
                         .visible_end = line.visible_end,
                         .rtl = (p.bidi.level & 1) != 0,
                         .empty_face = empty_face,
                         .empty_style = empty_style,
                         .ends_paragraph = line.end >= p.span.end,
                         .width = width,
                         .align = options.align,
                         .styles = &styles,
                         .first_run = positioned.size()};
    lines.push_back(position_line(g, positioned));
    y += lines.back().height;
  }

  // The first paragraph's direction stands for the whole layout, even if later ones differ.
  const bool rtl = !shaped.empty() && (shaped.front().bidi.level & 1) != 0;
  return TextLayout::create(std::move(lines), std::move(positioned), std::move(boundaries),
                            text.size(), rtl, truncated);
}

}  // namespace tovu_text::layout
