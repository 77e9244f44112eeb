#include "tovu_text/segment/line_break.h"

#include "tovu_text/segment/line_break_rules.h"

namespace tovu_text::segment {

std::vector<BreakOpportunity> line_break_opportunities(std::string_view text) {
  RuleContext context;
  context.build(text);
  std::vector<BreakOpportunity> out;
  for (std::size_t i = 1; i < context.chars.size(); ++i) {
    const PairBreak b = decide_pair(context, i);
    if (b != PairBreak::Prohibited)
      out.push_back({context.chars[i].offset, b == PairBreak::Mandatory});  // LB2: never at 0
  }
  out.push_back({text.size(), true});  // LB3
  return out;
}

}  // namespace tovu_text::segment
