#include "tovu_text/bidi/isolating_run_sequence.h"

#include <algorithm>

#include "tovu_text/stop.h"
#include "tovu_text/unicode/bidi_brackets.h"
#include "tovu_text/unicode/decomposition.h"

namespace tovu_text::bidi {
namespace {

using B = BidiClass;

constexpr std::size_t kBracketStackDepth = 63;

BidiClass direction_of_level(unsigned level) {
  return level % 2 ? B::R : B::L;
}

bool is_neutral_or_isolate(B c) {
  return c == B::B || c == B::S || c == B::WS || c == B::ON || c == B::LRI || c == B::RLI ||
         c == B::FSI || c == B::PDI;
}

// Strong direction for N0 and N1: EN and AN count as R.
B strong_direction(B c) {
  switch (c) {
    case B::L:
      return B::L;
    case B::R:
    case B::AL:
    case B::EN:
    case B::AN:
      return B::R;
    default:
      return B::ON;
  }
}

char32_t canonical_bracket(char32_t c) {
  if (auto d = unicode::Decomposition::of(c); d && !d->second) return d->first;
  return c;
}

}  // namespace

std::vector<IsolatingRunSequence> find_isolating_run_sequences(
    const std::vector<std::uint8_t>& levels, const std::vector<BidiClass>& looked_up,
    const std::vector<std::size_t>& matches, std::uint8_t paragraph_level) {
  // Level runs over the characters that X9 keeps.
  std::vector<std::vector<std::size_t>> runs;
  std::vector<std::size_t> run_starting_at(levels.size(), kUnmatched);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (removed_by_x9(looked_up[i])) continue;
    if (runs.empty() || levels[runs.back().back()] != levels[i]) {
      run_starting_at[i] = runs.size();
      runs.emplace_back();
    }
    runs.back().push_back(i);
  }

  std::vector<IsolatingRunSequence> sequences;
  std::vector<bool> used(runs.size(), false);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (used[r]) continue;  // a PDI's run, already joined to its initiator's sequence
    IsolatingRunSequence seq;
    for (std::size_t k = r;;) {
      if (runs[k].empty()) stop_program("a level run is never empty");
      used[k] = true;
      seq.indices.insert(seq.indices.end(), runs[k].begin(), runs[k].end());
      const std::size_t last = seq.indices.back();
      if (!is_isolate_initiator(looked_up[last]) || matches[last] == kUnmatched) break;
      const std::size_t next = run_starting_at[matches[last]];
      if (next == kUnmatched) break;
      k = next;
    }
    const std::size_t first = seq.indices.front(), last = seq.indices.back();
    seq.level = levels[first];
    std::uint8_t before = paragraph_level, after = paragraph_level;
    for (std::size_t i = first; i-- > 0;)
      if (!removed_by_x9(looked_up[i])) {
        before = levels[i];
        break;
      }
    if (!is_isolate_initiator(looked_up[last]))
      for (std::size_t i = last + 1; i < levels.size(); ++i)
        if (!removed_by_x9(looked_up[i])) {
          after = levels[i];
          break;
        }
    seq.sos = direction_of_level(std::max(seq.level, before));
    seq.eos = direction_of_level(std::max(seq.level, after));
    sequences.push_back(std::move(seq));
  }
  return sequences;
}

void resolve_paired_brackets(const std::vector<char32_t>& characters,
                             std::vector<BidiClass>& classes,
                             const std::vector<BidiClass>& before_w1, BidiClass sos,
                             BidiClass embedding) {
  struct Open {
    char32_t closing;
    std::size_t position;
  };
  std::vector<Open> stack;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < characters.size(); ++i) {  // BD16
    if (classes[i] != B::ON) continue;
    auto bracket = unicode::BidiBracket::of(characters[i]);
    if (!bracket) continue;
    if (!bracket->closing) {
      if (stack.size() == kBracketStackDepth) break;
      stack.push_back({canonical_bracket(bracket->pair), i});
      continue;
    }
    const char32_t self = canonical_bracket(characters[i]);
    for (std::size_t k = stack.size(); k-- > 0;) {
      if (stack[k].closing == self) {
        pairs.emplace_back(stack[k].position, i);
        stack.resize(k);
        break;
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());

  for (const auto& [open, close] : pairs) {
    B found = B::ON;
    for (std::size_t k = open + 1; k < close; ++k) {
      const B d = strong_direction(classes[k]);
      if (d == B::ON) continue;
      found = d;
      if (d == embedding) break;
    }
    if (found == B::ON) continue;  // no strong type inside: unchanged
    B direction = embedding;
    if (found != embedding) {
      direction = sos;
      for (std::size_t k = open; k-- > 0;) {
        const B d = strong_direction(classes[k]);
        if (d != B::ON) {
          direction = d;
          break;
        }
      }
    }
    for (std::size_t bracket : {open, close}) {
      classes[bracket] = direction;
      for (std::size_t k = bracket + 1; k < classes.size() && before_w1[k] == B::NSM; ++k)
        classes[k] = direction;
    }
  }
}

void IsolatingRunSequence::resolve(const std::vector<char32_t>& characters,
                                   const std::vector<BidiClass>& all_classes,
                                   std::vector<std::uint8_t>& levels) const {
  const std::size_t n = indices.size();
  std::vector<B> cls(n);
  std::vector<char32_t> chars(n);
  for (std::size_t k = 0; k < n; ++k) {
    cls[k] = all_classes[indices[k]];
    chars[k] = characters[indices[k]];
  }
  const std::vector<B> before_w1 = cls;

  for (std::size_t k = 0; k < n; ++k) {  // W1
    if (cls[k] != B::NSM) continue;
    if (k == 0) {
      cls[k] = sos;
    } else {
      const B prev = cls[k - 1];
      cls[k] = is_isolate_initiator(prev) || prev == B::PDI ? B::ON : prev;
    }
  }
  B last_strong = sos;  // W2, W3
  for (B& c : cls) {
    if (c == B::L || c == B::R || c == B::AL) last_strong = c;
    if (c == B::EN && last_strong == B::AL) c = B::AN;
  }
  for (B& c : cls)
    if (c == B::AL) c = B::R;
  for (std::size_t k = 1; k + 1 < n; ++k) {  // W4
    const B prev = cls[k - 1], next = cls[k + 1];
    if (cls[k] == B::ES && prev == B::EN && next == B::EN)
      cls[k] = B::EN;
    else if (cls[k] == B::CS && prev == B::EN && next == B::EN)
      cls[k] = B::EN;
    else if (cls[k] == B::CS && prev == B::AN && next == B::AN)
      cls[k] = B::AN;
  }
  for (std::size_t k = 0; k < n;) {  // W5
    if (cls[k] != B::ET) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && cls[end] == B::ET) ++end;
    if ((k > 0 && cls[k - 1] == B::EN) || (end < n && cls[end] == B::EN))
      std::fill(cls.begin() + k, cls.begin() + end, B::EN);
    k = end;
  }
  for (B& c : cls)  // W6
    if (c == B::ES || c == B::ET || c == B::CS) c = B::ON;
  last_strong = sos;  // W7
  for (B& c : cls) {
    if (c == B::L || c == B::R) last_strong = c;
    if (c == B::EN && last_strong == B::L) c = B::L;
  }

  const B embedding = direction_of_level(level);
  resolve_paired_brackets(chars, cls, before_w1, sos, embedding);  // N0

  for (std::size_t k = 0; k < n;) {  // N1, N2
    if (!is_neutral_or_isolate(cls[k])) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && is_neutral_or_isolate(cls[end])) ++end;
    const B before = k == 0 ? sos : strong_direction(cls[k - 1]);
    const B after = end == n ? eos : strong_direction(cls[end]);
    std::fill(cls.begin() + k, cls.begin() + end, before == after ? before : embedding);
    k = end;
  }

  for (std::size_t k = 0; k < n; ++k) {  // I1, I2
    unsigned l = level;
    const B c = cls[k];
    if (l % 2 == 0) {
      if (c == B::R)
        l += 1;
      else if (c == B::AN || c == B::EN)
        l += 2;
    } else if (c == B::L || c == B::EN || c == B::AN) {
      l += 1;
    }
    levels[indices[k]] = static_cast<std::uint8_t>(l);
  }
}

}  // namespace tovu_text::bidi
