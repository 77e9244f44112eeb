/*
 * Classifies the whole text into the context, then has append_breaks walk the pairs; the returning
 * overload only supplies lists of its own.
 */
#include "tovu_text/segment/line_break.h"

namespace tovu_text::segment {

std::vector<BreakOpportunity> line_break_opportunities(std::string_view text) {
  RuleContext scratch;
  std::vector<BreakOpportunity> out;
  line_break_opportunities(text, scratch, out);
  return out;
}

void line_break_opportunities(std::string_view text, RuleContext& context,
                              std::vector<BreakOpportunity>& out) {
  context.build(text);
  out.clear();
  append_breaks(context, out);         // LB2: never at 0
  // Empty text yields this entry alone, {0, true}.
  out.push_back({text.size(), true});  // LB3
}

}  // namespace tovu_text::segment
