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
  for (std::size_t i = 1; i < context.chars.size(); ++i) {
    const PairBreak b = decide_pair(context, i);
    if (b != PairBreak::Prohibited)
      out.push_back({context.chars[i].offset, b == PairBreak::Mandatory});  // LB2: never at 0
  }
  out.push_back({text.size(), true});  // LB3
}

}  // namespace tovu_text::segment
