#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tovu_ui/widget/table/column.h"

namespace tovu_ui::widget::table {

// One width per column from the rules, the widths the user dragged, the widest content seen
// and the width available. Only a preferred width is limited to the available width; what is
// left goes to the fill columns by weight.
std::vector<float> resolve_widths(std::span<const Column> columns,
                                  std::span<const std::optional<float>> user_widths,
                                  std::span<const float> content_widths, float available);
// The same written over `widths`, which keeps its room.
void resolve_widths_into(std::vector<float>& widths, std::span<const Column> columns,
                         std::span<const std::optional<float>> user_widths,
                         std::span<const float> content_widths, float available);

}  // namespace tovu_ui::widget::table
