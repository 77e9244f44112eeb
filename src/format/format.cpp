/*
 * Makes display text from strings and paths. home_relative compares whole components instead of
 * raw characters, so /home/ab doesn't count as inside /home/a. Paths go through lossy_utf8, so the
 * result may no longer name the file and is meant for showing.
 */
#include "format/format.h"

#include <algorithm>

#include "format/text.h"
#include "platform/paths.h"

namespace orvik::format {
namespace {

// The root, then the names: doubled and trailing separators and "." steps after the first
// component don't count, as in platform::same_components.
std::vector<std::string> path_components(const std::filesystem::path& path) {
  const std::string& s = path.native();
  std::vector<std::string> parts;
  if (!s.empty() && s.front() == '/') parts.emplace_back("/");
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = std::min(s.find('/', start), s.size());
    std::string_view part(s.data() + start, end - start);
    // "./a" keeps its "." as the first component, while "/./a" gives just "/" and "a".
    if (!part.empty() && (part != "." || parts.empty())) parts.emplace_back(part);
    // With no separator left, end is the size, so this steps past it and ends the loop.
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string capitalized(std::string_view text) {
  std::size_t end = 0;
  char32_t first;
  if (!decode_utf8(text, end, first)) return std::string(text);
  std::string out = to_upper(text.substr(0, end));
  out.append(text.substr(end));
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

std::string home_relative(const std::filesystem::path& path,
                          const std::optional<std::filesystem::path>& home) {
  if (home) {
    std::vector<std::string> prefix = path_components(*home);
    std::vector<std::string> parts = path_components(path);
    // The size check comes first because std::equal reads as many parts as prefix has.
    if (parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin())) {
      std::string rest;
      for (std::size_t i = prefix.size(); i < parts.size(); ++i) {
        if (!rest.empty()) rest += '/';
        rest += parts[i];
      }
      // With home /home/a, the path /home/a/b//c shows as "~/b/c", and the home folder itself as
      // "~/".
      return "~/" + lossy_utf8(rest);
    }
  }
  return path_text(path);
}

std::string home_relative(const std::filesystem::path& path) {
  return home_relative(path, platform::home_dir());
}

}  // namespace orvik::format
