#pragma once

// The pair rules of the Unicode line breaking algorithm (UAX #14) over classified characters.
// Classification applies LB1, LB9 and LB10 once; the context lists stand in for the backward
// searches of the rules with SP* and NU (NU | SY | IS)*.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tovu_text/unicode/line_break_class.h"

namespace tovu_text::segment {

struct ClassifiedChar {
  std::size_t offset = 0;
  char32_t code_point = 0;
  bool joiner = false;  // the last character merged into this one (LB9) was a ZWJ
  unicode::LineBreakClass cls = unicode::LineBreakClass::XX;
};

inline constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

struct RuleContext {
  std::vector<ClassifiedChar> chars;
  std::vector<std::size_t> last_non_space;  // kNoIndex where none
  std::vector<std::uint8_t> in_number;      // 1 inside NU (SY | IS)*
  std::vector<std::uint32_t> ri_run;

  // Classifies the text and fills the context lists.
  void build(std::string_view text);
};

enum class PairBreak : std::uint8_t { Prohibited, Allowed, Mandatory };

struct BreakOpportunity {
  std::size_t offset = 0;  // of the first character after the break
  bool mandatory = false;

  friend bool operator==(const BreakOpportunity&, const BreakOpportunity&) = default;
};

// The decision between entries i - 1 and i (1 <= i < chars.size()). Pairs whose outcome the
// two classes alone settle are looked up in a table; the rest walk the rules.
PairBreak decide_pair(const RuleContext& context, std::size_t i);
// The same by walking every rule in order: the reference the table must agree with.
PairBreak decide_pair_by_rules(const RuleContext& context, std::size_t i);
// Appends a break before every entry i >= 1 where decide_pair allows or forces one.
void append_breaks(const RuleContext& context, std::vector<BreakOpportunity>& out);

}  // namespace tovu_text::segment
