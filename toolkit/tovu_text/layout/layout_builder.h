#pragma once
// Lays out one request: a text, its styles and options, into a finished TextLayout.

#include <span>
#include <string_view>

#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/text_layout.h"
#include "tovu_text/layout/text_span.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_text/shape/shape_plan_cache.h"

namespace tovu_text::layout {

TextLayout build_layout(std::string_view text, const TextStyle& style,
                        std::span<const TextSpan> spans, const LayoutOptions& options,
                        collection::FontCollection& collection, shape::ShapePlanCache& cache);

}  // namespace tovu_text::layout
