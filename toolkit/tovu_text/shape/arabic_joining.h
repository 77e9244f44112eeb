#pragma once

// Which joining form each character of an Arabic-like run takes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tovu_text/shape/normalize.h"

namespace tovu_text::shape {

enum class JoiningAction : std::uint8_t {
  Isol = 0,
  Fina = 1,
  Fin2 = 2,
  Fin3 = 3,
  Medi = 4,
  Med2 = 5,
  Init = 6,
  None = 255,
};

struct JoiningAnalysis {
  std::vector<JoiningAction> actions;  // one per character
  // (earlier character, one past the later) of every pair the analysis joined.
  std::vector<std::pair<std::size_t, std::size_t>> joined_pairs;
};

// Into the caller's analysis, whose lists keep their room from call to call.
void analyze_joining(std::span<const ClusteredCharacter> characters, JoiningAnalysis& out);

}  // namespace tovu_text::shape
