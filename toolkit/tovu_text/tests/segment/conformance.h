#pragma once

// Runs a segmentation conformance file: every line's ÷ offsets must be what the segmenter
// reports, except lines listed as known differences (each with its reason), which must fail.

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tovu_text/tests/ucd_json.h"

namespace tovu_text::testing {

struct KnownDifference {
  std::string line;  // as written in the conformance file
  std::string reason;
};

inline void run_break_conformance(
    const std::string& file,
    const std::function<std::vector<std::size_t>(std::string_view)>& boundaries,
    const std::vector<KnownDifference>& known, bool zero_is_boundary = true) {
  std::set<std::string> expected_to_differ;
  for (const auto& k : known) expected_to_differ.insert(k.line);
  std::size_t passed = 0, total = 0;
  for (const BreakCase& c : break_cases(file)) {
    ++total;
    std::vector<std::size_t> want = c.breaks;
    if (!zero_is_boundary && !want.empty() && want.front() == 0) want.erase(want.begin());
    const bool same = boundaries(c.text) == want;
    if (expected_to_differ.contains(c.line)) {
      EXPECT_FALSE(same) << "listed as a known difference but agrees: " << c.line;
      expected_to_differ.erase(c.line);
      continue;
    }
    EXPECT_TRUE(same) << file << ": " << c.line;
    if (same) ++passed;
  }
  EXPECT_TRUE(expected_to_differ.empty()) << "known differences missing from " << file;
  std::printf("%s: %zu of %zu lines pass, %zu known differences\n", file.c_str(), passed, total,
              known.size());
}

}  // namespace tovu_text::testing
