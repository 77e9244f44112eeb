#pragma once

#include <cstddef>
#include <string>

namespace orvik::format {

// The longest line or message the launcher lays out: laying out a text costs time and memory
// with its length, and a tool or a server can send megabytes on one line.
inline constexpr std::size_t kShownTextCap = 4096;

// Cuts a longer text to at most `cap` bytes, at a character boundary, with an ellipsis in
// place of the rest (the ellipsis itself fits within the cap).
void shorten_for_display(std::string& text, std::size_t cap = kShownTextCap);

}  // namespace orvik::format
