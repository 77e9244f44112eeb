#pragma once
// Shapes an ellipsis for a line that does not all fit and finds where its kept text ends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/cluster_widths.h"
#include "tovu_text/layout/item_shaper.h"
#include "tovu_text/layout/style_runs.h"
#include "tovu_text/layout/text_boundaries.h"

namespace tovu_text::layout {

struct EllipsisRequest {
  std::string_view text;
  const ResolvedStyles* styles = nullptr;
  const ClusterWidths* widths = nullptr;
  const TextBoundaries* boundaries = nullptr;
  std::size_t start = 0;
  std::size_t end = 0;
  float width = 0;  // infinity without an effective width
  std::uint8_t level = 0;
};

struct Ellipsis {
  ScaledRun run;    // every glyph's cluster is `cut`, its range (cut, cut)
  std::size_t cut;  // the kept text is [start, cut)
};

// The index of the style that holds byte p, or the base style.
std::size_t style_index_at(const ResolvedStyles& styles, std::size_t p);

std::optional<Ellipsis> ellipsize(const EllipsisRequest& request, ItemShaper& shaper,
                                  collection::FontCollection& collection);

}  // namespace tovu_text::layout
