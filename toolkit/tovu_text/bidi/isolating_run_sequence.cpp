/*
 * Splits the characters X9 keeps into isolating run sequences, then resolves each sequence's
 * classes into final levels, written at the characters' paragraph indices. The sequences have to
 * be found first, because both resolving routes rely on their ascending indices, level and
 * boundary directions. The merged route folds rules together and skips passes that the classes
 * present make needless; the other takes them rule by rule. Both must give the same levels, so a
 * change to a rule in one needs its counterpart in the other. They share the scratch buffers,
 * which hold one sequence's work at a time.
 */
#include "tovu_text/bidi/isolating_run_sequence.h"

#include <algorithm>
#include <array>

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

// Must list the same classes as kNeutralOrIsolate, which the merged route tests instead.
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
    // ON stands for "no direction" here; callers compare against it.
    default:
      return B::ON;
  }
}

// Replaces a bracket that decomposes to a single character, so canonically equivalent brackets
// such as U+2329 and U+3008 compare equal when pairing.
char32_t canonical_bracket(char32_t c) {
  if (auto d = unicode::Decomposition::of(c); d && !d->second) return d->first;
  return c;
}

constexpr std::uint32_t bit(B c) {
  return 1u << static_cast<unsigned>(c);
}

constexpr std::uint32_t kNeutralOrIsolate = bit(B::B) | bit(B::S) | bit(B::WS) | bit(B::ON) |
                                            bit(B::LRI) | bit(B::RLI) | bit(B::FSI) | bit(B::PDI);
// Sizes the rows by PDI, so no class used as an index may have a higher value.
constexpr std::size_t kClassCount = static_cast<std::size_t>(B::PDI) + 1;

// I1, I2: what a resolved class adds to an even and to an odd embedding level.
constexpr auto kLevelIncrease = [] {
  // Entries not set below add 0. At level 0, R gives 1 and EN gives 2; at level 1, L and EN both
  // give 2 and R stays at 1.
  std::array<std::array<std::uint8_t, kClassCount>, 2> t{};
  t[0][static_cast<unsigned>(B::R)] = 1;
  t[0][static_cast<unsigned>(B::AN)] = t[0][static_cast<unsigned>(B::EN)] = 2;
  t[1][static_cast<unsigned>(B::L)] = t[1][static_cast<unsigned>(B::EN)] =
      t[1][static_cast<unsigned>(B::AN)] = 1;
  return t;
}();

// W5: a run of European terminators next to a European number becomes numbers.
void european_terminators(B* cls, std::size_t n) {
  for (std::size_t k = 0; k < n;) {
    if (cls[k] != B::ET) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && cls[end] == B::ET) ++end;
    // The run is maximal, so one number at either end settles all of it: ET ET EN becomes EN EN
    // EN.
    if ((k > 0 && cls[k - 1] == B::EN) || (end < n && cls[end] == B::EN))
      std::fill(cls + k, cls + end, B::EN);
    k = end;
  }
}

// Below U+0800, whether a code point is a paired bracket at all: most ON characters are not,
// and the bracket table is a search.
const std::array<bool, kDirectClassLimit> kBracketBelowLimit = [] {
  std::array<bool, kDirectClassLimit> t{};
  for (char32_t c = 0; c < kDirectClassLimit; ++c) t[c] = unicode::BidiBracket::of(c).has_value();
  return t;
}();

// N0 over n characters: `classes` after the weak rules, updated in place; `char_at(k)` and
// `original_at(k)` give the character and its class before W1.
template <class CharAt, class OriginalAt>
void pair_brackets(std::size_t n, CharAt char_at, OriginalAt original_at, B* classes, B sos,
                   B embedding, ResolveScratch& scratch) {
  auto& stack = scratch.brackets;
  auto& pairs = scratch.pairs;
  stack.clear();
  pairs.clear();
  for (std::size_t i = 0; i < n; ++i) {  // BD16
    // A bracket that an override has turned into L or R is no longer ON and takes no part in
    // pairing.
    if (classes[i] != B::ON) continue;
    const char32_t c = char_at(i);
    if (c < kDirectClassLimit && !kBracketBelowLimit[c]) continue;
    auto bracket = unicode::BidiBracket::of(c);
    if (!bracket) continue;
    if (!bracket->closing) {
      // A further opener with 63 still open ends the search; pairs already found are still
      // resolved.
      if (stack.size() == kBracketStackDepth) break;
      // Stores the closing character to wait for, so a closer needs only an equality test.
      stack.push_back({canonical_bracket(bracket->pair), i});
      continue;
    }
    const char32_t self = canonical_bracket(c);
    // Searches from the innermost opener outwards and drops the match with every opener above it.
    // In "a(b[c)d]" the ")" pairs with "(" and discards "[", so the "]" later finds nothing.
    for (std::size_t k = stack.size(); k-- > 0;) {
      if (stack[k].closing == self) {
        pairs.emplace_back(stack[k].position, i);
        stack.resize(k);
        break;
      }
    }
  }
  // Pairs were found in order of their closers. They must be resolved in order of their openers,
  // since an outer pair's new direction is context for the pairs inside it.
  std::sort(pairs.begin(), pairs.end());

  for (const auto& [open, close] : pairs) {
    B found = B::ON;
    for (std::size_t k = open + 1; k < close; ++k) {
      const B d = strong_direction(classes[k]);
      if (d == B::ON) continue;
      found = d;
      // The embedding direction wins at once; the opposite one is kept only if the scan reaches
      // the closer without meeting it.
      if (d == embedding) break;
    }
    if (found == B::ON) continue;  // no strong type inside: unchanged
    B direction = embedding;
    // Only the opposite direction was found inside, so the nearest strong type before the opener
    // decides, or sos if there is none. With embedding R, brackets around L become L after an L
    // but R after an R.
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
      // W1 gave marks after a bracket the bracket's own class, ON. They must follow its new
      // direction, and only the class before W1 still shows which they are.
      for (std::size_t k = bracket + 1; k < n && original_at(k) == B::NSM; ++k)
        classes[k] = direction;
    }
  }
}

// The merged route. `at(k)` is the paragraph index of the sequence's k-th character.
template <class At>
void resolve_merged(const IsolatingRunSequence& seq, At at, const std::vector<char32_t>& characters,
                    const std::vector<BidiClass>& all_classes, std::vector<std::uint8_t>& levels,
                    ResolveScratch& scratch) {
  const std::size_t n = seq.indices.size();
  scratch.classes.resize(n);
  B* const cls = scratch.classes.data();

  // W1, W2 and W3 while gathering: each looks only back. W1 reads the class before W2 and W3
  // changed it, which those rules then change the same way again.
  std::uint32_t seen = 0;
  // Starting from sos makes a leading NSM take that direction.
  B before_w2 = seq.sos;
  B last_strong = seq.sos;
  for (std::size_t k = 0; k < n; ++k) {
    B c = all_classes[at(k)];
    if (c == B::NSM) c = is_isolate_initiator(before_w2) || before_w2 == B::PDI ? B::ON : before_w2;
    before_w2 = c;
    // Remembers AL apart from R, because only AL turns a following EN into AN. That is why AL
    // becomes R after this, not before.
    if (c == B::L || c == B::R || c == B::AL) last_strong = c;
    if (c == B::EN && last_strong == B::AL) c = B::AN;
    if (c == B::AL) c = B::R;
    cls[k] = c;
    // Records classes as they stand after W3. The tests below use it to skip passes with nothing
    // to work on.
    seen |= bit(c);
  }

  if (seen & (bit(B::ES) | bit(B::CS))) {
    // W4. A separator it changes has numbers on both sides, so no change feeds the next one.
    for (std::size_t k = 1; k + 1 < n; ++k) {
      const B c = cls[k];
      if (c != B::ES && c != B::CS) continue;
      const B prev = cls[k - 1], next = cls[k + 1];
      // CS joins two numbers of the same kind, while ES joins only European ones: AN ES AN stays
      // as it is.
      if (prev == B::EN && next == B::EN)
        cls[k] = B::EN;
      else if (c == B::CS && prev == B::AN && next == B::AN)
        cls[k] = B::AN;
    }
  }
  // Has to follow W4. In EN CS ET EN the separator sees ET on its right and stays; had ET become
  // EN first, W4 would have wrongly made the separator a number.
  if (seen & bit(B::ET)) european_terminators(cls, n);
  if (seen & (bit(B::ES) | bit(B::ET) | bit(B::CS) | bit(B::EN))) {
    B strong = seq.sos;  // W6, W7
    for (std::size_t k = 0; k < n; ++k) {
      B& c = cls[k];
      if (c == B::ES || c == B::ET || c == B::CS) c = B::ON;
      if (c == B::L || c == B::R) strong = c;
      // A number after L counts as L, so at level 0 the digit in "a 1" stays at 0 instead of
      // rising to 2.
      if (c == B::EN && strong == B::L) c = B::L;
    }
    // W6 may have created ON where there was none. Without this bit the shortcut below would treat
    // those characters as having no neutrals to resolve. The bit may also be set when none remain,
    // which costs only an extra pass.
    if (seen & (bit(B::ES) | bit(B::ET) | bit(B::CS))) seen |= bit(B::ON);
  }

  const B embedding = direction_of_level(seq.level);
  if (seen & bit(B::ON)) {
    pair_brackets(
        n, [&](std::size_t k) { return characters[at(k)]; },
        [&](std::size_t k) { return all_classes[at(k)]; }, cls, seq.sos, embedding, scratch);
  }

  // N1 and N2 with I1 and I2 in the same pass.
  const std::uint8_t level = seq.level;
  const std::uint8_t* increase = kLevelIncrease[level & 1].data();
  auto level_of = [&](B c) {
    return static_cast<std::uint8_t>(level + increase[static_cast<unsigned>(c)]);
  };
  // With no neutrals, each level depends on the character's own class alone.
  if (!(seen & kNeutralOrIsolate)) {
    for (std::size_t k = 0; k < n; ++k) levels[at(k)] = level_of(cls[k]);
    return;
  }
  auto neutral = [](B c) { return (kNeutralOrIsolate >> static_cast<unsigned>(c)) & 1u; };
  for (std::size_t k = 0; k < n;) {
    if (!neutral(cls[k])) {
      levels[at(k)] = level_of(cls[k]);
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && neutral(cls[end])) ++end;
    // The run is maximal, so its neighbours are not neutral, and sos or eos stands in at the ends
    // of the sequence.
    const B before = k == 0 ? seq.sos : strong_direction(cls[k - 1]);
    const B after = end == n ? seq.eos : strong_direction(cls[end]);
    // At level 1, whitespace between L and L becomes L and gets 2; between L and R it takes the
    // embedding direction R and stays at 1. The classes are not written back, as only levels are
    // needed from here.
    const std::uint8_t l = level_of(before == after ? before : embedding);
    for (; k < end; ++k) levels[at(k)] = l;
  }
}

}  // namespace

void find_isolating_run_sequences(const std::vector<std::uint8_t>& levels,
                                  const std::vector<BidiClass>& looked_up,
                                  const std::vector<std::size_t>& matches,
                                  std::uint8_t paragraph_level, IsolatingRunSequences& out) {
  // Level runs over the characters that X9 keeps.
  auto& kept = out.kept;
  auto& run_begin = out.run_begin;
  auto& run_starting_at = out.run_starting_at;
  kept.clear();
  run_begin.clear();
  run_starting_at.assign(levels.size(), kUnmatched);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Skipping these lets characters of equal level on either side of a removed one share a run.
    if (removed_by_x9(looked_up[i])) continue;
    if (kept.empty() || levels[kept.back()] != levels[i]) {
      // Keyed by the run's first paragraph index, so a PDI can be looked up directly when it
      // starts a run.
      run_starting_at[i] = run_begin.size();
      run_begin.push_back(kept.size());
    }
    kept.push_back(i);
  }
  const std::size_t run_count = run_begin.size();
  // A closing sentinel, so run k spans run_begin[k] to run_begin[k + 1]. Levels 0 0 1 1 0 give 0,
  // 2, 4 and then 5.
  run_begin.push_back(kept.size());

  out.indices.clear();
  out.sequences.clear();
  out.used.assign(run_count, 0);
  // Spans are set once the index array has stopped growing; until then they hold offsets.
  std::vector<std::pair<std::size_t, std::size_t>>& bounds = out.bounds;
  bounds.clear();
  for (std::size_t r = 0; r < run_count; ++r) {
    if (out.used[r]) continue;  // a PDI's run, already joined to its initiator's sequence
    const std::size_t begin = out.indices.size();
    // Follows the chain from a run ending in a matched initiator to the run its PDI starts,
    // leaving out the isolate's content. A PDI comes after its initiator, so the joined indices
    // stay ascending, which resolve depends on.
    for (std::size_t k = r;;) {
      if (run_begin[k] == run_begin[k + 1]) stop_program("a level run is never empty");
      out.used[k] = 1;
      out.indices.insert(out.indices.end(), kept.begin() + static_cast<std::ptrdiff_t>(run_begin[k]),
                         kept.begin() + static_cast<std::ptrdiff_t>(run_begin[k + 1]));
      const std::size_t last = out.indices.back();
      if (!is_isolate_initiator(looked_up[last]) || matches[last] == kUnmatched) break;
      const std::size_t next = run_starting_at[matches[last]];
      if (next == kUnmatched) break;
      k = next;
    }
    const std::size_t first = out.indices[begin], last = out.indices.back();
    IsolatingRunSequence seq;
    seq.level = levels[first];
    std::uint8_t before = paragraph_level, after = paragraph_level;
    // Compares before decrementing, so a sequence starting at index 0 skips the loop and keeps the
    // paragraph level.
    for (std::size_t i = first; i-- > 0;)
      if (!removed_by_x9(looked_up[i])) {
        before = levels[i];
        break;
      }
    // A sequence that ends in an initiator has no following text of its own, so eos is worked out
    // against the paragraph level, not the isolate's content.
    if (!is_isolate_initiator(looked_up[last]))
      for (std::size_t i = last + 1; i < levels.size(); ++i)
        if (!removed_by_x9(looked_up[i])) {
          after = levels[i];
          break;
        }
    // The higher of the two levels sets the direction: a level 0 sequence with level 1 text before
    // it gets sos R.
    seq.sos = direction_of_level(std::max(seq.level, before));
    seq.eos = direction_of_level(std::max(seq.level, after));
    out.sequences.push_back(seq);
    bounds.emplace_back(begin, out.indices.size());
  }
  // The spans point into out.indices, so they hold only until the same buffers are filled for
  // another paragraph.
  for (std::size_t s = 0; s < out.sequences.size(); ++s)
    out.sequences[s].indices =
        std::span<const std::size_t>(out.indices).subspan(bounds[s].first,
                                                          bounds[s].second - bounds[s].first);
}

// The three spans must have equal length and line up by position; before_w1 is needed to recognise
// marks after brackets.
void resolve_paired_brackets(std::span<const char32_t> characters, std::span<BidiClass> classes,
                             std::span<const BidiClass> before_w1, BidiClass sos,
                             BidiClass embedding, ResolveScratch& scratch) {
  pair_brackets(
      characters.size(), [&](std::size_t k) { return characters[k]; },
      [&](std::size_t k) { return before_w1[k]; }, classes.data(), sos, embedding, scratch);
}

void IsolatingRunSequence::resolve(const std::vector<char32_t>& characters,
                                   const std::vector<BidiClass>& all_classes,
                                   std::vector<std::uint8_t>& levels,
                                   ResolveScratch& scratch) const {
  // front and back below need at least one index.
  if (indices.empty()) return;
  // Ascending and distinct, so first and last a length apart means one unbroken range.
  const std::size_t first = indices.front();
  // First 4, last 9 and size 6 is unbroken, so positions come from an addition instead of a lookup
  // per character.
  if (indices.back() - first + 1 == indices.size()) {
    resolve_merged(*this, [first](std::size_t k) { return first + k; }, characters, all_classes,
                   levels, scratch);
  } else {
    const std::size_t* at = indices.data();
    resolve_merged(*this, [at](std::size_t k) { return at[k]; }, characters, all_classes, levels,
                   scratch);
  }
}

void IsolatingRunSequence::resolve_rule_by_rule(const std::vector<char32_t>& characters,
                                                const std::vector<BidiClass>& all_classes,
                                                std::vector<std::uint8_t>& levels,
                                                ResolveScratch& scratch) const {
  const std::size_t n = indices.size();
  scratch.classes.resize(n);
  scratch.characters.resize(n);
  const std::span<B> cls(scratch.classes.data(), n);
  const std::span<char32_t> chars(scratch.characters.data(), n);
  // W1 overwrites NSM in the working classes, so N0 needs this copy taken beforehand.
  scratch.before_w1.resize(n);
  const std::span<B> before_w1(scratch.before_w1.data(), n);
  for (std::size_t k = 0; k < n; ++k) {  // gathered with W1, which only looks back
    B c = all_classes[indices[k]];
    chars[k] = characters[indices[k]];
    before_w1[k] = c;
    if (c == B::NSM) {
      if (k == 0) {
        c = sos;
      } else {
        // Reads the class W1 already settled, so a string of marks all take the class of the
        // character they follow.
        const B prev = cls[k - 1];
        c = is_isolate_initiator(prev) || prev == B::PDI ? B::ON : prev;
      }
    }
    cls[k] = c;
  }
  B last_strong = sos;  // W2, W3
  for (B& c : cls) {
    if (c == B::L || c == B::R || c == B::AL) last_strong = c;
    if (c == B::EN && last_strong == B::AL) c = B::AN;
    if (c == B::AL) c = B::R;
  }
  // Starts at 1 and stops before the last character, since a separator at either end lacks a
  // neighbour. Writing k + 1 < n also avoids wrapping when n is 0.
  for (std::size_t k = 1; k + 1 < n; ++k) {  // W4
    const B prev = cls[k - 1], next = cls[k + 1];
    if (cls[k] == B::ES && prev == B::EN && next == B::EN)
      cls[k] = B::EN;
    else if (cls[k] == B::CS && prev == B::EN && next == B::EN)
      cls[k] = B::EN;
    else if (cls[k] == B::CS && prev == B::AN && next == B::AN)
      cls[k] = B::AN;
  }
  european_terminators(cls.data(), n);
  last_strong = sos;  // W6, W7: W7 never looks at what W6 changes
  for (B& c : cls) {
    if (c == B::ES || c == B::ET || c == B::CS) c = B::ON;
    if (c == B::L || c == B::R) last_strong = c;
    if (c == B::EN && last_strong == B::L) c = B::L;
  }

  const B embedding = direction_of_level(level);
  // Runs before N1 so that brackets given a direction serve as context for the neutrals beside
  // them.
  resolve_paired_brackets(chars, cls, before_w1, sos, embedding, scratch);  // N0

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

  // Must agree with kLevelIncrease: EN reaches 2 from level 0 and from level 1.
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
    // Writes only at this sequence's indices, leaving the levels of other sequences and of
    // characters X9 removed as they were.
    levels[indices[k]] = static_cast<std::uint8_t>(l);
  }
}

}  // namespace tovu_text::bidi
