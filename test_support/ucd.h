#pragma once

// The pinned Unicode database (JSON, from the npm data) as tests read it.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace test_support {

// The single member of a database file: "UnicodeData" gives its entries,
// "auxiliary/WordBreakTest" its lines. A file that can't be read fails the test.
nlohmann::json ucd_file(const std::string& name);

char32_t hex(std::string_view digits);
// A code point written in hexadecimal as a JSON string.
char32_t code_point(const nlohmann::json& digits);

// Calls fn(c, entry) for every code point of every entry's "range".
template <class Fn>
void for_each_in_ranges(const nlohmann::json& entries, Fn&& fn) {
  for (const auto& e : entries) {
    const auto& r = e["range"];
    char32_t first = code_point(r[0]), last = code_point(r[r.size() - 1]);
    for (char32_t c = first; c <= last; ++c) fn(c, e);
  }
}

}  // namespace test_support
