#include "tovu_text/bidi/explicit_levels.h"

#include "tovu_text/stop.h"

namespace tovu_text::bidi {

std::vector<std::size_t> match_isolates(const std::vector<BidiClass>& classes) {
  std::vector<std::size_t> matches(classes.size(), kUnmatched);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (is_isolate_initiator(classes[i])) {
      open.push_back(i);
    } else if (classes[i] == BidiClass::PDI && !open.empty()) {
      matches[i] = open.back();
      matches[open.back()] = i;
      open.pop_back();
    }
  }
  return matches;
}

std::uint8_t first_strong_level(const std::vector<BidiClass>& classes,
                                const std::vector<std::size_t>& matches, std::size_t from,
                                std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const BidiClass c = classes[i];
    if (c == BidiClass::L) return 0;
    if (c == BidiClass::R || c == BidiClass::AL) return 1;
    if (is_isolate_initiator(c)) {
      if (matches[i] == kUnmatched) return 0;
      i = matches[i];  // continue after the matching PDI
    }
  }
  return 0;
}

ExplicitLevels explicit_levels(const std::vector<BidiClass>& classes,
                               const std::vector<std::size_t>& matches,
                               std::uint8_t paragraph_level) {
  const std::size_t n = classes.size();
  ExplicitLevels out{std::vector<std::uint8_t>(n, paragraph_level), classes};
  std::vector<DirectionalStatus> stack;
  stack.reserve(kMaxDepth + 2);
  stack.push_back({false, DirectionalOverride::Neutral, paragraph_level});  // X1
  std::size_t overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;

  auto top = [&]() -> const DirectionalStatus& {
    if (stack.empty()) stop_program("the stack always keeps its base entry");
    return stack.back();
  };
  auto take_top = [&](std::size_t i) {
    out.levels[i] = top().level;
    if (top().override == DirectionalOverride::LeftToRight) out.classes[i] = BidiClass::L;
    if (top().override == DirectionalOverride::RightToLeft) out.classes[i] = BidiClass::R;
  };
  auto next_level = [&](bool rtl) -> unsigned {
    unsigned l = top().level;
    return rtl ? (l + 1) | 1u : (l + 2) & ~1u;
  };

  for (std::size_t i = 0; i < n; ++i) {
    const BidiClass c = classes[i];
    switch (c) {
      case BidiClass::RLE:
      case BidiClass::LRE:
      case BidiClass::RLO:
      case BidiClass::LRO: {  // X2-X5
        out.levels[i] = top().level;
        const bool rtl = c == BidiClass::RLE || c == BidiClass::RLO;
        const unsigned level = next_level(rtl);
        if (level <= kMaxDepth && overflow_isolates == 0 && overflow_embeddings == 0) {
          const DirectionalOverride override =
              c == BidiClass::LRO   ? DirectionalOverride::LeftToRight
              : c == BidiClass::RLO ? DirectionalOverride::RightToLeft
                                    : DirectionalOverride::Neutral;
          stack.push_back({false, override, static_cast<std::uint8_t>(level)});
        } else if (overflow_isolates == 0) {
          ++overflow_embeddings;
        }
        break;
      }
      case BidiClass::RLI:
      case BidiClass::LRI:
      case BidiClass::FSI: {  // X5a-X5c
        take_top(i);
        bool rtl = c == BidiClass::RLI;
        if (c == BidiClass::FSI) {
          const std::size_t end = matches[i] == kUnmatched ? n : matches[i];
          rtl = first_strong_level(classes, matches, i + 1, end) == 1;
        }
        const unsigned level = next_level(rtl);
        if (level <= kMaxDepth && overflow_isolates == 0 && overflow_embeddings == 0) {
          ++valid_isolates;
          stack.push_back({true, DirectionalOverride::Neutral, static_cast<std::uint8_t>(level)});
        } else {
          ++overflow_isolates;
        }
        break;
      }
      case BidiClass::PDI:  // X6a
        if (overflow_isolates > 0) {
          --overflow_isolates;
        } else if (valid_isolates > 0) {
          overflow_embeddings = 0;
          while (!top().isolate) stack.pop_back();
          stack.pop_back();
          --valid_isolates;
        }
        take_top(i);
        break;
      case BidiClass::PDF:  // X7
        out.levels[i] = top().level;
        if (overflow_isolates > 0) {
        } else if (overflow_embeddings > 0) {
          --overflow_embeddings;
        } else if (!top().isolate && stack.size() >= 2) {
          stack.pop_back();
        }
        break;
      case BidiClass::B:  // X8
        out.levels[i] = paragraph_level;
        break;
      case BidiClass::BN:
        out.levels[i] = top().level;
        break;
      default:  // X6
        take_top(i);
        break;
    }
  }
  return out;
}

}  // namespace tovu_text::bidi
