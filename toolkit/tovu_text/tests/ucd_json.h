#pragma once

// Reading the pinned Unicode database (JSON) in tests: property files and the conformance
// test files of text segmentation.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "test_support/ucd.h"

namespace tovu_text::testing {

using test_support::code_point;
using test_support::for_each_in_ranges;
using test_support::hex;
using test_support::ucd_file;

inline std::string to_utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) common::utf8::append(out, c);
  return out;
}

// One line of a segmentation conformance file: "÷ 0020 × 0308 ÷".
struct BreakCase {
  std::string line;
  std::string text;                    // UTF-8
  std::vector<std::size_t> breaks;     // byte offsets marked ÷, in order
  std::vector<std::size_t> no_breaks;  // byte offsets marked ×
};

inline std::vector<BreakCase> break_cases(const std::string& name) {
  std::vector<BreakCase> cases;
  for (const auto& j : ucd_file(name)) {
    BreakCase c;
    c.line = j.get<std::string>();
    std::string word;
    std::size_t i = 0;
    const std::string& s = c.line;
    while (i < s.size()) {
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      std::size_t end = s.find(' ', i);
      if (end == std::string::npos) end = s.size();
      word = s.substr(i, end - i);
      i = end;
      if (word == "\u00F7") {
        c.breaks.push_back(c.text.size());
      } else if (word == "\u00D7") {
        c.no_breaks.push_back(c.text.size());
      } else {
        c.text += to_utf8(std::u32string(1, hex(word)));
      }
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace tovu_text::testing

#include <random>

namespace tovu_text::testing {

// Random strings made of pieces that exercise every segmentation class, with a few ill-formed
// byte sequences among them; fixed seeds keep runs repeatable.
inline std::vector<std::string> random_texts(unsigned seed, int count, int max_pieces) {
  static const char* const kPieces[] = {
      "a", "Z", "1", " ", "  ", "\r", "\n", "\x01", ".", ",", "'", "\"", "(", ")", "-", "%", "$",
      "\u0308", "\u200D", "\u200C", "\U0001F1E6", "\U0001F1E8", "\u0600", "\u0903", "\u1100",
      "\u1161", "\u11A8", "\uAC00", "\uAC01", "\U0001F600", "\U0001F3FB", "\u2764", "\u0915",
      "\u094D", "\u0BCD", "\u0B95", "\u05D0", "\u0627", "\u4E00", "\u30A2", "\u30FC", "\u3002",
      "\u00A0", "\u2060", "\u0E01", "\u2010", "\u201C", "\u201D", "\u00AB", "\u00BB", "\u25CC",
      "\U00011F04", "\U00011F41", "\uFE0F", "\u2028", "\u00AD",
      // ill-formed: a lone continuation, truncated sequences, an overlong, a surrogate
      "\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC0\xAF", "\xED\xA0\x80", "\xFF"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> piece(0, std::size(kPieces) - 1), length(0, max_pieces);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    for (int n = length(rng); n > 0; --n) s += kPieces[piece(rng)];
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace tovu_text::testing
