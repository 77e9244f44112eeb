#pragma once

// Rules X10 and BD13 (isolating run sequences), W1 to W7, N0 to N2, I1 and I2.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovu_text/bidi/explicit_levels.h"

namespace tovu_text::bidi {

struct IsolatingRunSequence {
  std::vector<std::size_t> indices;  // character indices, ascending
  BidiClass sos = BidiClass::L;      // L or R
  BidiClass eos = BidiClass::L;
  std::uint8_t level = 0;

  // Resolves weak and neutral types and writes the implicit levels of the sequence's
  // characters into `levels`.
  void resolve(const std::vector<char32_t>& characters, const std::vector<BidiClass>& classes,
               std::vector<std::uint8_t>& levels) const;
};

std::vector<IsolatingRunSequence> find_isolating_run_sequences(
    const std::vector<std::uint8_t>& levels, const std::vector<BidiClass>& looked_up,
    const std::vector<std::size_t>& matches, std::uint8_t paragraph_level);

// N0 over one sequence: `classes` are the sequence's classes after the weak rules (updated in
// place), `before_w1` the same characters' classes before them.
void resolve_paired_brackets(const std::vector<char32_t>& characters,
                             std::vector<BidiClass>& classes,
                             const std::vector<BidiClass>& before_w1, BidiClass sos,
                             BidiClass embedding);

}  // namespace tovu_text::bidi
