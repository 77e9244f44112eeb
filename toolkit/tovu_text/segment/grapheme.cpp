/*
 * Finds grapheme cluster boundaries by feeding characters one at a time to GraphemeState. Whether
 * two characters belong together can depend on text well before them, so the single queries first
 * step back to a place where a break holds regardless of context, then scan forward from there.
 * The full list scans from 0 instead.
 */
#include "tovu_text/segment/grapheme.h"

#include "common/utf8.h"
#include "tovu_text/stop.h"

namespace tovu_text::segment {
namespace {

using G = unicode::GraphemeClusterBreak;
namespace utf8 = common::utf8;

G class_at(std::string_view text, std::size_t i) {
  return unicode::grapheme_cluster_break_of(utf8::decode(text, i).c);
}

// Whether a boundary holds between a and b whatever comes before a.
bool always_breaks(G a, G b) {
  if (a == G::CR) return b != G::LF;
  if (a == G::LF || a == G::Control) return true;
  if (b == G::CR || b == G::LF || b == G::Control) return true;
  // False here means undecided, not joined: between two regional indicators, for instance, the
  // answer depends on how many come before them.
  switch (a) {
    case G::Extend:
    case G::ZWJ:
    case G::RegionalIndicator:
    case G::Prepend:
    case G::L:
    case G::V:
    case G::T:
    case G::LV:
    case G::LVT:
    case G::Linker:
      return false;
    default:
      break;
  }
  // These classes attach to the character before them; the control characters that would still
  // force a break were handled above.
  return !(b == G::Extend || b == G::ZWJ || b == G::SpacingMark || b == G::Linker);
}

}  // namespace

std::optional<std::size_t> GraphemeScanner::next() {
  while (position_ < text_.size()) {
    const std::size_t at = position_;
    const auto d = utf8::decode(text_, at);
    position_ += d.length;
    // A break lies before the character just stepped, so its start is reported, while position_
    // has already moved past it for the next call.
    if (state_.step(d.c)) return at;
  }
  if (finished_ || text_.empty()) return std::nullopt;
  finished_ = true;
  return text_.size();
}

std::size_t restart_at_or_before(std::string_view text, std::size_t offset) {
  if (!utf8::is_char_boundary(text, offset)) stop_program("byte index is not a char boundary");
  // The end of the text is never a restart point: start from its last character.
  std::size_t p =
      offset < text.size() || offset == 0 ? offset : utf8::previous_char_start(text, offset);
  while (p > 0) {
    const std::size_t a = utf8::previous_char_start(text, p);
    // In an x followed by four regional indicators, an offset at the third walks back to the
    // first, where x and the indicator surely break, so a scan pairs them correctly.
    if (always_breaks(class_at(text, a), class_at(text, p))) return p;
    p = a;
  }
  return 0;
}

void grapheme_boundaries(std::string_view text, std::vector<std::size_t>& out) {
  // The scanner reports only boundaries after its start, so 0 is put in here; empty text yields
  // just that 0.
  out.assign(1, 0);
  GraphemeScanner scanner(text, 0);
  while (auto b = scanner.next()) out.push_back(*b);
}

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  grapheme_boundaries(text, out);
  return out;
}

bool is_grapheme_boundary(std::string_view text, std::size_t offset) {
  if (offset > text.size() || !utf8::is_char_boundary(text, offset)) return false;
  if (offset == 0 || offset == text.size()) return true;
  const std::size_t start = restart_at_or_before(text, offset);
  // The restart point is itself a boundary, so no scan is needed.
  if (start == offset) return true;
  GraphemeScanner scanner(text, start);
  // The first boundary at or past offset decides: if it is past, offset lies inside a cluster.
  while (auto b = scanner.next())
    if (*b >= offset) return *b == offset;
  return false;
}

std::size_t next_grapheme_boundary(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  // The offset may fall inside a character, and restart_at_or_before stops the program on such an
  // offset, so it is moved to the character's start first.
  const std::size_t start = restart_at_or_before(text, utf8::char_start(text, offset));
  GraphemeScanner scanner(text, start);
  while (auto b = scanner.next())
    if (*b > offset) return *b;
  return text.size();
}

std::size_t previous_grapheme_boundary(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  if (offset == 0) return 0;
  const std::size_t containing = utf8::char_start(text, offset);
  // Restarting at offset itself could return offset, so the search begins at the character before
  // it, or at the one containing it when offset is mid-character.
  const std::size_t ch =
      containing == offset ? utf8::previous_char_start(text, offset) : containing;
  const std::size_t start = restart_at_or_before(text, ch);
  // The restart point is a boundary below offset, so it is the answer when the scan finds none
  // closer.
  std::size_t last = start;
  GraphemeScanner scanner(text, start);
  while (auto b = scanner.next()) {
    if (*b >= offset) break;
    last = *b;
  }
  return last;
}

}  // namespace tovu_text::segment
