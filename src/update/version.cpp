#include "update/version.h"

#include <charconv>

#include "fmt/format.h"

namespace orvik::update {

namespace {

bool read_number(std::string_view part, std::uint64_t& out) {
  if (part.empty()) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
  return error == std::errc() && end == part.data() + part.size();
}

}  // namespace

std::expected<Version, std::string> Version::from_str(std::string_view text) {
  std::string_view rest = text;
  if (rest.starts_with('v')) rest.remove_prefix(1);
  std::uint64_t numbers[3] = {};
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    std::size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    ok = read_number(part, numbers[i]);
    if (i < 2) {
      // A missing separator means a missing part.
      ok = ok && dot != std::string_view::npos;
      rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    } else {
      // Anything after the third part, even a bare dot, is a fourth part.
      ok = ok && dot == std::string_view::npos;
    }
  }
  if (!ok) return std::unexpected(fmt::format("\"{}\" isn't a version like 1.2.3", text));
  return Version{numbers[0], numbers[1], numbers[2]};
}

std::string Version::fmt() const {
  return fmt::format("{}.{}.{}", major, minor, patch);
}

Version current_version() {
  // The build's own version always parses; the fallback is never taken.
  return Version::from_str(ORVIK_VERSION).value_or(Version{});
}

}  // namespace orvik::update
