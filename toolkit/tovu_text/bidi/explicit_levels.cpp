/*
 * Turns one paragraph's bidi classes into an embedding level per character, ahead of the weak and
 * neutral rules. Matching isolates comes first, since the strong-type scan and the level pass both
 * look up partners in its table. The level pass walks the classes once, with a fixed-size stack of
 * open embeddings and isolates and counters for the openers that did not fit. Classes, matches and
 * levels are parallel arrays sharing one index.
 */
#include "tovu_text/bidi/explicit_levels.h"

#include "tovu_text/stop.h"

namespace tovu_text::bidi {

const std::array<BidiClass, kDirectClassLimit> kDirectClasses = [] {
  std::array<BidiClass, kDirectClassLimit> table{};
  for (char32_t c = 0; c < kDirectClassLimit; ++c) table[c] = unicode::bidi_class_of(c);
  return table;
}();

void match_isolates(const std::vector<BidiClass>& classes, std::vector<std::size_t>& matches,
                    std::vector<std::size_t>& open) {
  // Overwrites whatever an earlier paragraph left, so initiators still open at the end and PDIs
  // with no opener read as kUnmatched.
  matches.assign(classes.size(), kUnmatched);
  open.clear();
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (is_isolate_initiator(classes[i])) {
      open.push_back(i);
    } else if (classes[i] == BidiClass::PDI && !open.empty()) {
      // Links both ways to the innermost open initiator: in LRI L RLI R PDI PDI, index 4 pairs
      // with 2 and 5 with 0.
      matches[i] = open.back();
      matches[open.back()] = i;
      open.pop_back();
    }
  }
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
      // The loop's own increment then steps past the PDI: with a partner at 5, the scan resumes at
      // 6.
      i = matches[i];  // continue after the matching PDI
    }
  }
  return 0;
}

void explicit_levels(const std::vector<BidiClass>& classes, const std::vector<std::size_t>& matches,
                     std::uint8_t paragraph_level, ExplicitLevels& out) {
  const std::size_t n = classes.size();
  out.levels.assign(n, paragraph_level);
  out.classes.assign(classes.begin(), classes.end());
  // The stack never grows past the deepest level plus the base entry.
  std::array<DirectionalStatus, kMaxDepth + 2> stack_storage;
  std::size_t depth = 0;
  struct Stack {
    std::array<DirectionalStatus, kMaxDepth + 2>& items;
    std::size_t& depth;
    bool empty() const { return depth == 0; }
    std::size_t size() const { return depth; }
    const DirectionalStatus& back() const { return items[depth - 1]; }
    void push_back(const DirectionalStatus& s) {
      // Each push has a higher level than the entry below and at most 125, so from base level 0
      // there are at most 126 entries.
      if (depth == items.size()) stop_program("the directional status stack overflowed");
      items[depth++] = s;
    }
    void pop_back() {
      if (depth == 0) stop_program("the directional status stack underflowed");
      --depth;
    }
  } stack{stack_storage, depth};
  stack.push_back({false, DirectionalOverride::Neutral, paragraph_level});  // X1
  std::size_t overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;

  auto top = [&]() -> const DirectionalStatus& {
    if (stack.empty()) stop_program("the stack always keeps its base entry");
    return stack.back();
  };
  // Changes only the output classes; the input keeps the originals, which matching and the X9 test
  // need.
  auto take_top = [&](std::size_t i) {
    out.levels[i] = top().level;
    if (top().override == DirectionalOverride::LeftToRight) out.classes[i] = BidiClass::L;
    if (top().override == DirectionalOverride::RightToLeft) out.classes[i] = BidiClass::R;
  };
  auto next_level = [&](bool rtl) -> unsigned {
    unsigned l = top().level;
    // The next odd or even level: from 4, 5 or 6; from 5, 7 or 6.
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
        // After one overflow, later openers must overflow too, even where their level would fit.
        // At level 124 an LRE needs 126 and fails; an RLE after it could have 125, but pushing it
        // would upset which PDF closes what.
        if (level <= kMaxDepth && overflow_isolates == 0 && overflow_embeddings == 0) {
          const DirectionalOverride override =
              c == BidiClass::LRO   ? DirectionalOverride::LeftToRight
              : c == BidiClass::RLO ? DirectionalOverride::RightToLeft
                                    : DirectionalOverride::Neutral;
          stack.push_back({false, override, static_cast<std::uint8_t>(level)});
        } else if (overflow_isolates == 0) {
          // Not counted inside an overflowing isolate, because PDFs there are ignored as well.
          ++overflow_embeddings;
        }
        break;
      }
      case BidiClass::RLI:
      case BidiClass::LRI:
      case BidiClass::FSI: {  // X5a-X5c
        // Done before the push, so the initiator gets the level and override of the text around
        // the isolate.
        take_top(i);
        bool rtl = c == BidiClass::RLI;
        if (c == BidiClass::FSI) {
          const std::size_t end = matches[i] == kUnmatched ? n : matches[i];
          rtl = first_strong_level(classes, matches, i + 1, end) == 1;
        }
        const unsigned level = next_level(rtl);
        if (level <= kMaxDepth && overflow_isolates == 0 && overflow_embeddings == 0) {
          ++valid_isolates;
          // Neutral, so an override outside does not reach into the isolate.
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
          // Closing an isolate also drops embeddings left open inside it. A positive
          // valid_isolates means an isolate entry is on the stack, so the loop below stops before
          // the base.
          overflow_embeddings = 0;
          while (!top().isolate) stack.pop_back();
          stack.pop_back();
          --valid_isolates;
        }
        // Read after the pops, which gives a matched PDI the same level as its initiator.
        take_top(i);
        break;
      case BidiClass::PDF:  // X7
        out.levels[i] = top().level;
        if (overflow_isolates > 0) {
        } else if (overflow_embeddings > 0) {
          // With an isolate on top or only the base left, a PDF closes nothing.
          --overflow_embeddings;
        } else if (!top().isolate && stack.size() >= 2) {
          stack.pop_back();
        }
        break;
      case BidiClass::B:  // X8
        // The class is left alone, so a separator stays B even under an override.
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
}

}  // namespace tovu_text::bidi
