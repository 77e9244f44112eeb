#pragma once

#include <vector>

#include "tovu_text/font.h"

namespace tovu_text::collection {

// The carried fonts parsed as face 0, in registration order. A carried font that does not
// parse stops the program: it is a broken build, not a user's problem.
std::vector<Font> bundled_fonts();

}  // namespace tovu_text::collection
