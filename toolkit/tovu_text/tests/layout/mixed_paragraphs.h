#pragma once
// Paragraphs that mix scripts and directions in the carried fonts: Latin with Hebrew and
// digits, Arabic with Latin names, Devanagari with English, Korean with Latin punctuation, and
// combining marks.

#include <array>
#include <string_view>

namespace tovu_text::layout::testing {

inline constexpr std::array<std::string_view, 5> kMixedParagraphs = {
    "Version 2.2 \u05d2\u05e8\u05e1\u05d4 \u05de\u05e1\u05e4\u05e8 2.206 (\u05e9\u05dc\u05d9) "
    "and 15 mods.",
    "\u0645\u0631\u062d\u0628\u0627 RobTop \u0648 Geode \u0641\u064a \u0627\u0644\u0644\u0639"
    "\u0628\u0629 \u0662\u0660\u0662\u0664!",
    "\u0916\u0947\u0932 \u0915\u093e \u0938\u0902\u0938\u094d\u0915\u0930\u0923 Geometry Dash "
    "\u0915\u094d\u0937\u093f\u0924\u093f\u091c (update) \u0930\u094d\u0915.",
    "\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8, \"\ub808\ubca8\" (level) \u2014 \ud655\uc778!",
    "caf\u00e9 e\u0301t\u00e9 \u05e9\u05c1\u05b8 q\u0301 1/2",
};

}  // namespace tovu_text::layout::testing
