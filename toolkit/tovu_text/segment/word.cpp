/*
 * Finds word boundaries in one forward pass. Each call of next() decodes characters until one has
 * a boundary before it, asking breaks_before about each and then folding it into the state, so the
 * next call resumes just past it. The state holds the class of the character directly before, and
 * the last two significant classes, which skip the marks WB4 attaches. Rules that depend on what
 * follows peek ahead without moving the scanner. word_boundaries drains a scanner into a list.
 */
#include "tovu_text/segment/word.h"

#include "common/utf8.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::segment {
namespace {

using W = unicode::WordBreak;

constexpr std::uint8_t k(W w) {
  return static_cast<std::uint8_t>(w);
}
bool ah_letter(std::uint8_t c) {
  return c == k(W::ALetter) || c == k(W::HebrewLetter);
}
bool mid_num_let_q(std::uint8_t c) {
  return c == k(W::MidNumLet) || c == k(W::SingleQuote);
}
bool ignorable(std::uint8_t c) {
  return c == k(W::Extend) || c == k(W::Format) || c == k(W::ZWJ);
}

}  // namespace

bool WordScanner::breaks_before(std::uint8_t c, bool extended_pictographic) const {
  const std::uint8_t L = last_, S = significant_, B = before_significant_;
  // Nothing precedes the first character, so offset 0 is not returned as a boundary.
  if (L == kNoWordClass || S == kNoWordClass) return false;
  if (L == k(W::LF) || L == k(W::Newline)) return true;                   // WB3a
  if (L == k(W::CR)) return c != k(W::LF);                                // WB3, WB3a
  if (c == k(W::CR) || c == k(W::LF) || c == k(W::Newline)) return true;  // WB3b
  if (L == k(W::ZWJ) && extended_pictographic) return false;              // WB3c
  // Tests the direct neighbour L, not S: a space, an Extend and another space do break before the
  // second space.
  if (L == k(W::WSegSpace) && c == k(W::WSegSpace)) return false;         // WB3d
  if (ignorable(c)) return false;                                         // WB4
  // The look-ahead past the character, read only by the rules that need it.
  auto ahead = [&] { return next_significant_class(text_.substr(position_)); };
  if (ah_letter(S) && ah_letter(c)) return false;  // WB5
  // In "can't" the quote sees a letter on both sides and stays; at the following t, B is the n and
  // S the quote, so WB7 holds the rest together. With a space after the quote, the word ends
  // before it. The look-ahead is tested last so that it runs only for these classes.
  if (ah_letter(S) && (c == k(W::MidLetter) || mid_num_let_q(c)) && ah_letter(ahead()))
    return false;  // WB6
  if (ah_letter(B) && (S == k(W::MidLetter) || mid_num_let_q(S)) && ah_letter(c))
    return false;                                                       // WB7
  if (S == k(W::HebrewLetter) && c == k(W::SingleQuote)) return false;  // WB7a
  if (S == k(W::HebrewLetter) && c == k(W::DoubleQuote) && ahead() == k(W::HebrewLetter))
    return false;  // WB7b
  if (B == k(W::HebrewLetter) && S == k(W::DoubleQuote) && c == k(W::HebrewLetter))
    return false;                                              // WB7c
  if (S == k(W::Numeric) && c == k(W::Numeric)) return false;  // WB8
  if (ah_letter(S) && c == k(W::Numeric)) return false;        // WB9
  if (S == k(W::Numeric) && ah_letter(c)) return false;        // WB10
  if (B == k(W::Numeric) && (S == k(W::MidNum) || mid_num_let_q(S)) && c == k(W::Numeric))
    return false;  // WB11
  if (S == k(W::Numeric) && (c == k(W::MidNum) || mid_num_let_q(c)) && ahead() == k(W::Numeric))
    return false;                                                // WB12
  if (S == k(W::Katakana) && c == k(W::Katakana)) return false;  // WB13
  if ((ah_letter(S) || S == k(W::Numeric) || S == k(W::Katakana) || S == k(W::ExtendNumLet)) &&
      c == k(W::ExtendNumLet))
    return false;  // WB13a
  if (S == k(W::ExtendNumLet) && (ah_letter(c) || c == k(W::Numeric) || c == k(W::Katakana)))
    return false;  // WB13b
  // Counts the indicators before c and is not reset at a boundary: the third sees 2 and breaks,
  // the fourth sees 3 and joins.
  if (S == k(W::RegionalIndicator) && c == k(W::RegionalIndicator))
    return ri_count_ % 2 == 0;  // WB15, WB16
  return true;                  // WB999
}

std::optional<std::size_t> WordScanner::next() {
  while (position_ < text_.size()) {
    const std::size_t at = position_;
    const auto d = common::utf8::decode(text_, at);
    // Must move before breaks_before runs, since its look-ahead starts at position_ and has to
    // begin after c.
    position_ += d.length;
    const std::uint8_t c = k(unicode::word_break_of(d.c));
    const bool pictographic = unicode::grapheme_cluster_break_of(d.c) ==
                              unicode::GraphemeClusterBreak::ExtendedPictographic;
    const bool boundary = breaks_before(c, pictographic);
    const std::uint8_t S = significant_;
    // After a line break or at the start there is nothing to attach to, so the mark becomes a
    // significant character itself.
    if (ignorable(c) && S != k(W::CR) && S != k(W::LF) && S != k(W::Newline) && S != kNoWordClass) {
      last_ = c;  // WB4: the character is part of the one before it
    } else {
      before_significant_ = S;
      significant_ = c;
      last_ = c;
      ri_count_ = c == k(W::RegionalIndicator) ? ri_count_ + 1 : 0;
    }
    if (boundary) return at;
  }
  if (finished_ || text_.empty()) return std::nullopt;
  finished_ = true;
  return text_.size();
}

void word_boundaries(std::string_view text, std::vector<std::size_t>& out) {
  // The scanner does not return 0, so it is put in here: "ab c" gives 0, 2, 3, 4 and empty text
  // just 0.
  out.assign(1, 0);
  WordScanner scanner(text);
  while (auto b = scanner.next()) out.push_back(*b);
}

std::vector<std::size_t> word_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  word_boundaries(text, out);
  return out;
}

}  // namespace tovu_text::segment
