/*
 * Reads JSON database files and converts their hexadecimal strings into code points, ranges and
 * sequences. File problems come back as error strings, while the converters expect well-formed
 * arrays.
 */
#include "ucd.h"

#include <fstream>
#include <sstream>

namespace ucd {

std::expected<nlohmann::json, std::string> load(const std::filesystem::path& dir,
                                                std::string_view file) {
  std::filesystem::path path = dir / file;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("couldn't open " + path.string());
  // The false turns off parse exceptions, so bad JSON yields a discarded value that the next line
  // tests.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return std::unexpected("couldn't parse " + path.string());
  return j;
}

char32_t hex(std::string_view s) {
  char32_t v = 0;
  for (char ch : s) {
    int d = ch >= '0' && ch <= '9'   ? ch - '0'
            : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
            : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                     : -1;
    // Stops at the first other character; an empty string gives 0.
    if (d < 0) break;
    v = v * 16 + static_cast<char32_t>(d);
  }
  return v;
}

Range range_of(const nlohmann::json& array) {
  Range r;
  r.first = hex(array.at(0).get_ref<const std::string&>());
  // A one-element array denotes a single code point; an empty one already throws at at(0).
  r.last = array.size() > 1 ? hex(array.at(1).get_ref<const std::string&>()) : r.first;
  return r;
}

std::vector<char32_t> sequence_of(const nlohmann::json& array) {
  std::vector<char32_t> out;
  for (const auto& e : array) out.push_back(hex(e.get_ref<const std::string&>()));
  return out;
}

std::vector<char32_t> spaced_sequence(std::string_view s) {
  std::vector<char32_t> out;
  std::istringstream in{std::string(s)};
  std::string word;
  while (in >> word) out.push_back(hex(word));
  return out;
}

}  // namespace ucd
