/*
 * Splits a run of character categories into syllables with a small hand-written grammar. At each
 * position the five syllable patterns are tried, the longest match wins, and the scan continues
 * from its end. The patterns are built from smaller matchers that take an index and return the
 * index after what they consumed, and they share one tail matcher for everything that can follow a
 * base. Nothing is modified while matching, so alternatives can be tried freely from the same
 * index.
 */
#include "tovu_text/shape/indic_syllables.h"

#include <algorithm>
#include <optional>

namespace tovu_text::shape {
namespace {

using C = IndicCategory;
using Pos = std::optional<std::size_t>;

// Each piece matches greedily at a position and answers where it ends, or nothing.
class Grammar {
 public:
  explicit Grammar(std::span<const IndicCategory> k) : k_(k) {}

  // An index past the end simply does not match, so the other matchers can look ahead without
  // checking bounds.
  bool is(std::size_t i, C c) const { return i < k_.size() && k_[i] == c; }
  bool is_z(std::size_t i) const { return is(i, C::NonJoiner) || is(i, C::Joiner); }

  // Every part is optional, so this cannot fail: it returns `i` unchanged when nothing matches. A
  // non-joiner is consumed only together with a register shifter after it.
  std::size_t nukta_group(std::size_t i) const {
    if (is(i, C::RegisterShifter)) {
      ++i;
    } else if (is(i, C::NonJoiner) && is(i + 1, C::RegisterShifter)) {
      i += 2;
    }
    if (is(i, C::Nukta)) {
      ++i;
      if (is(i, C::Nukta)) ++i;
    }
    return i;
  }
  Pos cn(std::size_t i) const {
    if (!is(i, C::Consonant) && !is(i, C::Ra)) return {};
    ++i;
    if (is(i, C::Joiner)) ++i;
    return nukta_group(i);
  }
  Pos reph(std::size_t i) const {
    if (is(i, C::Ra) && is(i + 1, C::Halant)) return i + 2;
    if (is(i, C::Repha)) return i + 1;
    return {};
  }
  Pos halant_group(std::size_t i) const {
    if (is_z(i) && is(i + 1, C::Halant)) ++i;
    if (!is(i, C::Halant)) return {};
    ++i;
    if (is(i, C::Joiner)) {
      ++i;
      if (is(i, C::Nukta)) ++i;
    }
    return i;
  }
  // Adds the halant and non-joiner pair, which halant_group would end one step earlier. For
  // Consonant, Halant, NonJoiner, Consonant the first syllable ends at 3, and the second consonant
  // starts a new one.
  Pos final_halant_group(std::size_t i) const {
    Pos h = halant_group(i);
    Pos alt = is(i, C::Halant) && is(i + 1, C::NonJoiner) ? Pos(i + 2) : Pos();
    if (h && alt) return std::max(*h, *alt);
    return h ? h : alt;
  }
  Pos matra_group(std::size_t i) const {
    while (is_z(i)) ++i;
    if (!is(i, C::Matra)) return {};
    ++i;
    if (is(i, C::Nukta)) ++i;
    if (is(i, C::Halant)) ++i;
    return i;
  }
  // The joiner is skipped on the copy `j`, so it is consumed only if a syllable modifier really
  // follows.
  std::size_t syllable_tail(std::size_t i) const {
    std::size_t j = i;
    if (is_z(j) && is(j + 1, C::SyllableModifier)) ++j;
    if (is(j, C::SyllableModifier)) {
      ++j;
      if (is(j, C::SyllableModifier)) ++j;
      if (is(j, C::NonJoiner)) ++j;
      i = j;
    }
    while (is(i, C::VedicSign)) ++i;
    return i;
  }
  std::size_t complex_syllable_tail(std::size_t i) const {
    // The index moves on only when a halant and a consonant both match. A trailing halant is
    // therefore left for final_halant_group.
    for (;;) {
      Pos h = halant_group(i);
      if (!h) break;
      Pos c = cn(*h);
      if (!c) break;
      i = *c;
    }
    if (is(i, C::ConsonantMedial)) ++i;
    // A closing halant and a series of matras are alternatives from the same index, and the longer
    // one counts.
    std::size_t halant_end = final_halant_group(i).value_or(i);
    std::size_t matra_end = i;
    while (Pos m = matra_group(matra_end)) matra_end = *m;
    return syllable_tail(std::max(halant_end, matra_end));
  }

  Pos consonant_syllable(std::size_t i) const {
    if (is(i, C::Repha) || is(i, C::ConsonantWithStacker)) ++i;
    Pos c = cn(i);
    if (!c) return {};
    return complex_syllable_tail(*c);
  }
  Pos vowel_syllable(std::size_t i) const {
    if (Pos r = reph(i)) i = *r;
    if (!is(i, C::Vowel)) return {};
    i = nukta_group(i + 1);
    std::size_t joiner = is(i, C::Joiner) ? i + 1 : i;
    // A joiner right after the vowel is accepted even if nothing follows it. The tail still starts
    // before that joiner, because its own matchers handle joiners.
    return std::max(joiner, complex_syllable_tail(i));
  }
  Pos standalone_cluster(std::size_t i) const {
    std::size_t j = i;
    if (is(j, C::Repha) || is(j, C::ConsonantWithStacker)) ++j;
    if (is(j, C::Placeholder)) {
      i = j + 1;
    } else {
      // The reph is read from the original index, since before a dotted circle it may also be Ra
      // with Halant, which the placeholder branch does not accept.
      if (Pos r = reph(i)) i = *r;
      if (!is(i, C::DottedCircle)) return {};
      ++i;
    }
    return complex_syllable_tail(nukta_group(i));
  }
  Pos symbol_cluster(std::size_t i) const {
    if (!is(i, C::Symbol)) return {};
    ++i;
    if (is(i, C::Nukta)) ++i;
    return syllable_tail(i);
  }
  Pos broken_cluster(std::size_t i) const {
    std::size_t start = i;
    if (Pos r = reph(i)) i = *r;
    std::size_t end = complex_syllable_tail(nukta_group(i));
    // All the parts are optional, so an empty match is possible and has to count as none. A lone
    // matra does match, and becomes a broken cluster.
    if (end == start) return {};
    return end;
  }

 private:
  std::span<const IndicCategory> k_;
};

}  // namespace

std::vector<IndicSyllable> find_indic_syllables(std::span<const IndicCategory> categories) {
  std::vector<IndicSyllable> out;
  find_indic_syllables(categories, out);
  return out;
}

void find_indic_syllables(std::span<const IndicCategory> categories,
                          std::vector<IndicSyllable>& out) {
  const Grammar g(categories);
  out.clear();
  for (std::size_t i = 0; i < categories.size();) {
    // The array order must equal the order of SyllableKind, because the winning index is cast to
    // it.
    const Pos matches[] = {g.consonant_syllable(i), g.vowel_syllable(i),
                           g.standalone_cluster(i), g.symbol_cluster(i), g.broken_cluster(i)};
    // If no pattern matches, as for a lone joiner, one character is taken as NonIndic, so the scan
    // always advances.
    std::size_t end = i + 1;
    auto kind = SyllableKind::NonIndic;
    std::size_t best = i;
    for (std::size_t m = 0; m < std::size(matches); ++m) {
      // The strict comparison lets the earlier pattern win a tie. Ra, Halant matches up to 2 both
      // as a consonant syllable and as a broken cluster, and is reported as Consonant.
      if (matches[m] && *matches[m] > best) {
        best = *matches[m];
        end = best;
        kind = static_cast<SyllableKind>(m);
      }
    }
    out.push_back({i, end, kind});
    i = end;
  }
}

}  // namespace tovu_text::shape
