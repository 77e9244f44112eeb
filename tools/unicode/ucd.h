#pragma once

// Reading the Unicode database as published in JSON form: one file per database file, code
// points as hexadecimal strings, ranges as one- or two-element arrays.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ucd {

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr std::size_t kCodePoints = 0x110000;

struct Range {
  char32_t first = 0;
  char32_t last = 0;
};

// Parses one database file, e.g. "PropList.json" or "auxiliary/WordBreakProperty.json".
std::expected<nlohmann::json, std::string> load(const std::filesystem::path& dir,
                                                std::string_view file);

char32_t hex(std::string_view s);
Range range_of(const nlohmann::json& array);
std::vector<char32_t> sequence_of(const nlohmann::json& array);
// "0041 0301" style sequences, as UnicodeData writes decompositions.
std::vector<char32_t> spaced_sequence(std::string_view s);

}  // namespace ucd
