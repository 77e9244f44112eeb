#pragma once

// Line break opportunities of UTF-8 text by the Unicode line breaking algorithm (UAX #14).
// Offsets are byte offsets; an ill-formed sequence is one U+FFFD.

#include <cstddef>
#include <string_view>
#include <vector>

#include "tovu_text/segment/line_break_rules.h"

namespace tovu_text::segment {

// Ascending; the last entry is always (text length, mandatory).
std::vector<BreakOpportunity> line_break_opportunities(std::string_view text);
// The same with the caller's scratch lists and result list, which keep their capacity.
void line_break_opportunities(std::string_view text, RuleContext& scratch,
                              std::vector<BreakOpportunity>& out);

}  // namespace tovu_text::segment
