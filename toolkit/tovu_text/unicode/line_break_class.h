#pragma once

// The Line_Break property of Unicode 16.0, from a generated two-stage table of 128 code points
// per block.

#include <cstdint>

namespace tovu_text::unicode {

// The value lists read best packed, in their numbering order.
// clang-format off

enum class LineBreakClass : std::uint8_t {
  BK, CR, LF, CM, NL, SG, WJ, ZW, ZWJ, GL, SP, B2, BA, BB, HY, CB, CL, CP, EX, IN, NS, OP, QU, IS,
  NU, PO, PR, SY, AI, AL, AK, AP, AS, CJ, EB, EM, H2, H3, HL, ID, JL, JV, JT, RI, SA, VF, VI, XX,
};
LineBreakClass line_break_class_of(char32_t c);

// clang-format on

}  // namespace tovu_text::unicode
