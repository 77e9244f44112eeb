#pragma once

// Rules X10 and BD13 (isolating run sequences), W1 to W7, N0 to N2, I1 and I2.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tovu_text/bidi/explicit_levels.h"

namespace tovu_text::bidi {

// Working space of one paragraph's resolution, kept between calls so a paragraph costs no
// allocations once the buffers have grown to its size.
struct ResolveScratch {
  struct Open {
    char32_t closing;
    std::size_t position;
  };
  std::vector<BidiClass> classes;
  std::vector<BidiClass> before_w1;
  std::vector<char32_t> characters;
  std::vector<Open> brackets;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

struct IsolatingRunSequence {
  std::span<const std::size_t> indices;  // character indices, ascending
  BidiClass sos = BidiClass::L;          // L or R
  BidiClass eos = BidiClass::L;
  std::uint8_t level = 0;

  // Resolves weak and neutral types and writes the implicit levels of the sequence's
  // characters into `levels`. Rules share passes, and passes for classes the sequence does
  // not hold are skipped.
  void resolve(const std::vector<char32_t>& characters, const std::vector<BidiClass>& classes,
               std::vector<std::uint8_t>& levels, ResolveScratch& scratch) const;
  // The same, one pass per rule as the algorithm states them: the route `resolve` is held to.
  void resolve_rule_by_rule(const std::vector<char32_t>& characters,
                            const std::vector<BidiClass>& classes,
                            std::vector<std::uint8_t>& levels, ResolveScratch& scratch) const;
};

// A paragraph's sequences; their indices lie back to back in one array.
struct IsolatingRunSequences {
  std::vector<std::size_t> indices;
  std::vector<IsolatingRunSequence> sequences;
  // Level runs: run r is kept[run_begin[r], run_begin[r + 1]).
  std::vector<std::size_t> kept;
  std::vector<std::size_t> run_begin;
  std::vector<std::size_t> run_starting_at;
  std::vector<std::uint8_t> used;
  std::vector<std::pair<std::size_t, std::size_t>> bounds;
};

// Fills `out`, reusing its storage.
void find_isolating_run_sequences(const std::vector<std::uint8_t>& levels,
                                  const std::vector<BidiClass>& looked_up,
                                  const std::vector<std::size_t>& matches,
                                  std::uint8_t paragraph_level, IsolatingRunSequences& out);

// N0 over one sequence: `classes` are the sequence's classes after the weak rules (updated in
// place), `before_w1` the same characters' classes before them.
void resolve_paired_brackets(std::span<const char32_t> characters, std::span<BidiClass> classes,
                             std::span<const BidiClass> before_w1, BidiClass sos,
                             BidiClass embedding, ResolveScratch& scratch);

}  // namespace tovu_text::bidi
