/*
 * Turns the text of a manifest listing into entries. from_text drops lines until the header, then
 * hands each later line to parse_entry, which cuts four space-separated fields off the front and
 * takes the rest as the path. listed_path checks that path and rebuilds it, and a line that fails
 * at one of these steps is dropped without ending the parse.
 */
#include "depot/manifest_listing.h"

#include <string>

#include "format/text.h"

namespace orvik::depot {
namespace {

constexpr std::string_view kHeader = "Size Chunks File SHA";
constexpr std::uint64_t kFolderFlag = 0x40;

// A field: any number of spaces, then at least one other byte, ended by one space.
std::optional<std::string_view> field(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  // A field that runs to the end of the line is refused, since a path still has to follow it.
  if (pos == start || pos == line.size()) return std::nullopt;
  std::string_view value = line.substr(start, pos - start);
  // Steps over just the one ending space, so after the last field any further spaces stay part of
  // the file name.
  ++pos;
  return value;
}

bool parse_size(std::string_view s, std::uint64_t& out) {
  if (s.starts_with('+')) s.remove_prefix(1);
  return format::parse_u64(s, out);
}

// Hexadecimal, an optional "+", at most 32 bits.
bool parse_flags(std::string_view s, std::uint32_t& out) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return false;
  std::uint64_t value = 0;
  for (char c : s) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so value never needs more than 36 bits and can't wrap however
    // long the text is.
    if (value > 0xFFFFFFFFu) return false;
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

std::optional<ListedEntry> parse_entry(std::string_view line) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  std::size_t pos = 0;
  auto size = field(line, pos);
  // Once one field is missing the later ones stay empty, so testing flags covers all four. The
  // chunk count and hash must be present, but their contents aren't looked at.
  auto chunks = size ? field(line, pos) : std::nullopt;
  auto hash = chunks ? field(line, pos) : std::nullopt;
  auto flags = hash ? field(line, pos) : std::nullopt;
  if (!flags) return std::nullopt;
  ListedEntry entry;
  std::uint32_t flag_bits = 0;
  if (!parse_size(*size, entry.size) || !parse_flags(*flags, flag_bits)) return std::nullopt;
  auto path = listed_path(line.substr(pos));
  if (!path) return std::nullopt;
  entry.path = std::move(*path);
  entry.is_dir = (flag_bits & kFolderFlag) != 0;
  return entry;
}

}  // namespace

std::optional<std::filesystem::path> listed_path(std::string_view path) {
  std::string joined;
  for (;;) {
    std::size_t cut = path.find_first_of("/\\");
    // Both separators come out as "/": "a\b/c" becomes "a/b/c". A leading, doubled or trailing
    // separator leaves an empty part, which refuses the path.
    std::string_view part = path.substr(0, cut);
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) {
      return std::nullopt;
    }
    if (!joined.empty()) joined += '/';
    joined += part;
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return std::filesystem::path(std::move(joined));
}

std::optional<ManifestListing> ManifestListing::from_text(std::string_view text) {
  bool in_entries = false;
  ManifestListing listing;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!in_entries) {
      // The header has no trailing white space, so trimming both ends changes nothing here.
      in_entries = format::trim_white_space(line).starts_with(kHeader);
      continue;
    }
    if (auto entry = parse_entry(line)) listing.entries.push_back(std::move(*entry));
  }
  // A header with no usable lines after it is still a success, with an empty list.
  if (!in_entries) return std::nullopt;
  return listing;
}

}  // namespace orvik::depot
