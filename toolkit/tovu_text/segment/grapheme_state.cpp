/*
 * Decides from stored state alone whether a cluster boundary falls before a character, so earlier
 * text is not read again. The code point overload looks up the class and the conjunct flag and
 * hands both to the class overload. That one first decides from the state the earlier characters
 * left, then moves the state past the new one, so characters must be fed in text order, each once.
 */
#include "tovu_text/segment/grapheme_state.h"

namespace tovu_text::segment {
namespace {

using G = unicode::GraphemeClusterBreak;

constexpr std::uint32_t bit(G g) {
  // The shift needs class values below 32.
  return 1u << static_cast<unsigned>(g);
}
constexpr bool in(G g, std::uint32_t set) {
  return (bit(g) & set) != 0;
}

constexpr std::uint32_t kControls = bit(G::CR) | bit(G::LF) | bit(G::Control);
constexpr std::uint32_t kJoinsBefore =
    bit(G::Extend) | bit(G::ZWJ) | bit(G::SpacingMark) | bit(G::Linker);

}  // namespace

bool GraphemeState::step(char32_t c) {
  return step(unicode::grapheme_cluster_break_of(c), unicode::is_outside_conjuncts(c));
}

bool GraphemeState::step(G c, bool outside_conjuncts) {
  const bool boundary = [&] {
    // The first character reports no boundary, so the start of the text is not announced.
    if (previous == kStart) return false;
    const G p = static_cast<G>(previous);
    if (p == G::CR) return c != G::LF;               // GB3, GB4
    if (p == G::LF || p == G::Control) return true;  // GB4
    if (in(c, kControls)) return true;               // GB5
    bool hangul_prefix = p == G::L || p == G::V || p == G::LV;
    if (p == G::L) {
      if (in(c, bit(G::L) | bit(G::V) | bit(G::LV) | bit(G::LVT) | kJoinsBefore)) return false;
    } else if (p == G::V || p == G::LV) {
      if (in(c, bit(G::V) | bit(G::T) | kJoinsBefore)) return false;  // GB7
    }
    if (!hangul_prefix) {
      if (in(c, kJoinsBefore)) return false;                                 // GB9, GB9a
      if (c == G::T) return !(p == G::LVT || p == G::T || p == G::Prepend);  // GB8, GB9b
      if (p == G::Prepend) return false;                                     // GB9b
    }
    if (c == G::Consonant) return conjunct != 2;          // GB9c
    if (c == G::ExtendedPictographic) return emoji != 2;  // GB11
    // The count does not yet include c: a second indicator sees 1 and joins, a third sees 2 and
    // breaks, which restarts the pairing.
    if (c == G::RegionalIndicator && p == G::RegionalIndicator)
      return ri_count % 2 == 0;  // GB12, GB13
    return true;                 // GB999
  }();

  if (boundary) {
    ri_count = 0;
    emoji = 0;
    conjunct = 0;
  }
  if (c == G::ExtendedPictographic) {
    emoji = 1;
  } else if (emoji == 1 && c == G::ZWJ) {
    emoji = 2;
  } else if (!(emoji == 1 && (c == G::Extend || c == G::Linker))) {
    // A ZWJ lands here too when emoji is already 2, so in pictograph ZWJ ZWJ pictograph the last
    // one breaks.
    emoji = 0;
  }
  if (c == G::Consonant) {
    conjunct = 1;
  } else if (c == G::Linker) {
    conjunct = conjunct != 0 ? 2 : 0;
  } else if ((c != G::Extend && c != G::ZWJ) || outside_conjuncts) {
    conjunct = 0;  // GB9c counts only InCB Extend between the consonants
  }
  ri_count = c == G::RegionalIndicator ? ri_count + 1 : 0;
  previous = static_cast<std::uint8_t>(c);
  return boundary;
}

}  // namespace tovu_text::segment
