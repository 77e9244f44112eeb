#pragma once
// One script per text unit. Characters without a script of their own (Common, Inherited,
// Unknown) borrow one from the text around them, so punctuation, digits and spaces shape with
// their neighbours and a closing bracket with its opening one.

#include <span>
#include <string_view>
#include <vector>

#include "tovu_text/shape/itemize/text_units.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::shape::itemize {

// The deepest bracket nesting that is paired; deeper opening brackets are not tracked.
inline constexpr std::size_t kMaxOpenBrackets = 63;

struct OpenBracket {
  std::size_t unit = 0;
  char32_t closing = 0;  // canonical form of the bracket that closes it
};

void resolve_scripts(std::string_view text, std::span<const TextUnit> units,
                     std::vector<unicode::Script>& out);
std::vector<unicode::Script> resolve_scripts(std::string_view text,
                                             std::span<const TextUnit> units);

}  // namespace tovu_text::shape::itemize
