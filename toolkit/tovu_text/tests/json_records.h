#pragma once

// A fast reader for the large conformance files (tens of megabytes), which hold one list of
// flat records whose values are strings or lists of strings. Each record is handed over in
// turn, so that no document tree is built.

#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu_text::testing {

struct JsonRecord {
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> fields;

  // The strings of a field: one for a string value, the items of a list.
  const std::vector<std::string_view>& operator[](std::string_view key) const {
    static const std::vector<std::string_view> kNone;
    for (const auto& [k, v] : fields)
      if (k == key) return v;
    return kNone;
  }
};

// Calls fn(record) for every record whose position in the list `keep` accepts; returns false
// when the file could not be read.
template <class Fn, class Keep>
bool for_each_json_record(const std::string& path, Fn&& fn, Keep&& keep) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::string s(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(s.data(), static_cast<std::streamsize>(s.size()))) return false;
  std::size_t i = s.find('[');  // the list inside the single top-level member
  if (i == std::string::npos) return false;
  JsonRecord record;
  auto string_at = [&](std::size_t& p) {  // p at an opening quote; strings hold no escapes
    const std::size_t end = s.find('"', p + 1);
    std::string_view v(s.data() + p + 1, end - p - 1);
    p = end + 1;
    return v;
  };
  for (std::size_t index = 0; (i = s.find_first_of("{]", i)) != std::string::npos && s[i] == '{';
       ++index) {
    if (!keep(index)) {
      i = s.find('}', i);  // records are flat
      continue;
    }
    record.fields.clear();
    ++i;
    for (;;) {
      i = s.find_first_of("\"}", i);
      if (s[i] == '}') break;
      std::string_view key = string_at(i);
      i = s.find_first_of("\"[", s.find(':', i));
      std::vector<std::string_view> values;
      if (s[i] == '"') {
        values.push_back(string_at(i));
      } else {
        ++i;
        while ((i = s.find_first_of("\"]", i)) != std::string::npos && s[i] == '"')
          values.push_back(string_at(i));
        ++i;
      }
      record.fields.emplace_back(key, std::move(values));
    }
    ++i;
    fn(static_cast<const JsonRecord&>(record));
  }
  return true;
}

}  // namespace tovu_text::testing
