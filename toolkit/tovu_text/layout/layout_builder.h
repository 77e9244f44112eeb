#pragma once
// Lays out one request: a text, its styles and options, into a finished TextLayout.

#include <span>
#include <string_view>
#include <vector>

#include "tovu_text/bidi/bidi_paragraph.h"

#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/paragraphs.h"
#include "tovu_text/layout/style_runs.h"
#include "tovu_text/layout/text_layout.h"
#include "tovu_text/layout/text_span.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_text/shape/item.h"
#include "tovu_text/shape/itemize/text_units.h"
#include "tovu_text/shape/shape_plan_cache.h"

namespace tovu_text::layout {

// Lists one paragraph's itemising reuses from call to call.
struct ItemScratch {
  std::vector<shape::itemize::StyleRun> runs;
  std::vector<shape::itemize::TextUnit> units;
  std::vector<unicode::Script> scripts;
};

// The items of one paragraph: units with one font each, merged while style run, level, script
// and font stay the same. None when a style run has no face at all.
void paragraph_items(std::string_view text, const ResolvedStyles& styles, const ParagraphSpan& p,
                     const bidi::BidiParagraph& bidi, collection::FontCollection& collection,
                     ItemScratch& scratch, std::vector<shape::Item>& items);

// Works in the caller's bidi scratch; the form without one makes its own.
TextLayout build_layout(std::string_view text, const TextStyle& style,
                        std::span<const TextSpan> spans, const LayoutOptions& options,
                        collection::FontCollection& collection, shape::ShapePlanCache& cache,
                        bidi::BidiScratch& bidi_scratch);
TextLayout build_layout(std::string_view text, const TextStyle& style,
                        std::span<const TextSpan> spans, const LayoutOptions& options,
                        collection::FontCollection& collection, shape::ShapePlanCache& cache);

}  // namespace tovu_text::layout
