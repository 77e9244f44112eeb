/*
 * Follows Steam's files from an app id to a tool folder: the app's block inside CompatToolMapping
 * in config.vdf gives a tool name, find_tool turns that name into a folder, and the folder's
 * toolmanifest.vdf leads to the runtime. A step that finds nothing ends the lookup with no tool,
 * except the runtime, whose absence only leaves that field empty. Blocks are found by searching
 * the text, not by building a tree, and they are views into the text handed in, so that text must
 * outlive them.
 */
#include "steam/compat_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "format/text.h"
#include "format/unicode.h"
#include "steam/files.h"
#include "steam/key_values.h"
#include "steam/library.h"

namespace orvik::steam {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// Skips white space and // comments between a key and its brace. Results are remembered per
// comment-ending line feed, so that many keys inside one long comment cost linear time.
class GapSkipper {
 public:
  explicit GapSkipper(std::string_view text) : text_(text) {}

  // The first position from pos that is neither white space nor in a comment; kNpos when a
  // comment has no line feed after it.
  std::size_t skip(std::size_t pos) {
    // Line feeds of the comments crossed in this call. Each leads to the same final position, so
    // they all get the one result at the end, kNpos included.
    std::vector<std::size_t> passed;
    std::size_t result = kNpos;
    for (;;) {
      pos = skip_white_space(pos);
      if (text_.substr(pos, 2) != "//") {
        result = pos;
        break;
      }
      std::size_t lf = next_line_feed(pos + 2);
      if (lf == kNpos) break;
      // An earlier call went on from this line feed already; its answer holds because the text
      // doesn't change.
      if (auto it = after_line_feed_.find(lf); it != after_line_feed_.end()) {
        result = it->second;
        break;
      }
      passed.push_back(lf);
      pos = lf + 1;
    }
    for (std::size_t lf : passed) after_line_feed_[lf] = result;
    return result;
  }

 private:
  std::size_t skip_white_space(std::size_t pos) const {
    while (pos < text_.size()) {
      std::size_t next = pos;
      char32_t c = 0;
      // decode_utf8 moves next, not pos, so a character that fails the test is left unskipped.
      if (!format::decode_utf8(text_, next, c) || !format::is_white_space(c)) break;
      pos = next;
    }
    return pos;
  }

  // The first line feed at or after pos. The index is built on the first comment met, in ascending
  // order, which the binary search relies on.
  std::size_t next_line_feed(std::size_t pos) {
    if (!indexed_) {
      for (std::size_t i = text_.find('\n'); i != kNpos; i = text_.find('\n', i + 1)) {
        line_feeds_.push_back(i);
      }
      indexed_ = true;
    }
    auto it = std::lower_bound(line_feeds_.begin(), line_feeds_.end(), pos);
    return it == line_feeds_.end() ? kNpos : *it;
  }

  std::string_view text_;
  bool indexed_ = false;
  std::vector<std::size_t> line_feeds_;
  std::unordered_map<std::size_t, std::size_t> after_line_feed_;
};

// The text after the opening brace at open up to its matching closing brace.
std::optional<std::string_view> braced(std::string_view text, std::size_t open) {
  // text[open] must be the opening brace: it raises depth to 1 before a closing brace can lower
  // it. For "{a{b}c}" with open 0, depth goes 1, 2, 1, 0 and the result is "a{b}c".
  std::size_t depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return text.substr(open + 1, i - open - 1);
    }
  }
  return std::nullopt;
}

// Decimal, one optional leading plus sign, within 32 bits.
std::optional<std::uint32_t> parse_app_id(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  // Wider than the result, so 4294967296 is seen as too large instead of wrapping to 0.
  std::uint64_t v = 0;
  if (!format::parse_u64(s, v) || v > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Goes from the tool's manifest to an app id, then to that app's install folder. The folder counts
// only with its entry point, since a manifest of the app alone doesn't prove the files are there.
std::optional<std::filesystem::path> runtime_of(const std::filesystem::path& steam,
                                                const std::filesystem::path& tool) {
  auto manifest = read_text(tool / "toolmanifest.vdf");
  if (!manifest) return std::nullopt;
  auto value = steam_value(*manifest, "require_tool_appid");
  if (!value) return std::nullopt;
  auto id = parse_app_id(*value);
  if (!id) return std::nullopt;
  auto install = steam_app_install(steam, *id);
  if (!install || !is_file(*install / "_v2-entry-point")) return std::nullopt;
  return install;
}

}  // namespace

std::optional<std::string_view> block(std::string_view text, std::string_view key) {
  std::string pattern = fmt::format("\"{}\"", key);
  GapSkipper gaps(text);
  // A quoted key with no brace after it is a plain value or a key with a value, so the search
  // moves on. The first one with a brace decides, even when its block is never closed.
  for (std::size_t m = text.find(pattern); m != kNpos; m = text.find(pattern, m + pattern.size())) {
    std::size_t at = gaps.skip(m + pattern.size());
    // skip returns the text's size when only white space is left, and kNpos for an unended
    // comment; neither may be used as an index.
    if (at != kNpos && at < text.size() && text[at] == '{') return braced(text, at);
  }
  return std::nullopt;
}

// For a second word "proton-6.3-8", release becomes "6.3", split into "6" and "3", giving
// proton_63. "proton-9.0-4" has minor "0", which is left out: proton_9.
std::optional<std::string> builtin_name(const std::filesystem::path& dir) {
  auto text = read_text(dir / "version");
  if (!text) return std::nullopt;
  auto words = format::split_white_space(*text);
  if (words.size() < 2) return std::nullopt;
  std::string_view w = words[1];
  if (w.size() >= 13 && w.starts_with("experimental-")) return "proton_experimental";
  if (w.size() < 7) return std::nullopt;
  if (w.starts_with("hotfix-")) return "proton_hotfix";
  if (!w.starts_with("proton-")) return std::nullopt;
  std::string_view release = w.substr(7);
  release = release.substr(0, release.find('-'));
  std::size_t dot = release.find('.');
  if (dot == kNpos) return std::nullopt;
  std::string_view major = release.substr(0, dot);
  std::string_view minor = release.substr(dot + 1);
  if (minor == "0") return fmt::format("proton_{}", major);
  return fmt::format("proton_{}{}", major, minor);
}

std::vector<std::filesystem::path> subfolders(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  // A missing folder sets ec at once and yields an empty list; an error midway ends the walk with
  // the folders found so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // Kept apart from ec, so one entry that can't be looked at is skipped without ending the walk.
    std::error_code type_ec;
    if (it->is_directory(type_ec)) out.push_back(it->path());
  }
  return out;
}

std::optional<std::filesystem::path> find_tool(const std::filesystem::path& steam,
                                               std::string_view name,
                                               const std::filesystem::path& shared_tools) {
  for (const auto& root : {steam / "compatibilitytools.d", shared_tools}) {
    for (const auto& dir : subfolders(root)) {
      // A custom tool is known by the block in its own file; its folder's name plays no part.
      auto text = read_text(dir / "compatibilitytool.vdf");
      if (text && block(*text, name)) return dir;
    }
  }
  for (const auto& library : steam_libraries(steam)) {
    for (const auto& dir : subfolders(library / "steamapps" / "common")) {
      // A folder without a usable version file gives an empty optional, which equals no name.
      if (builtin_name(dir) == name) return dir;
    }
  }
  return std::nullopt;
}

std::optional<CompatTool> steam_compat_tool(const std::filesystem::path& steam,
                                            std::uint32_t app_id,
                                            const std::filesystem::path& shared_tools) {
  auto config = read_text(steam / "config" / "config.vdf");
  if (!config) return std::nullopt;
  auto mapping = block(*config, "CompatToolMapping");
  if (!mapping) return std::nullopt;
  // Searched within the mapping only, so the same number used as a key elsewhere in config.vdf
  // can't match.
  auto app = block(*mapping, fmt::format("{}", app_id));
  if (!app) return std::nullopt;
  auto name = steam_value(*app, "name");
  if (!name || name->empty()) return std::nullopt;
  auto tool = find_tool(steam, *name, shared_tools);
  if (!tool || !is_file(*tool / "proton")) return std::nullopt;
  return CompatTool{*tool, runtime_of(steam, *tool)};
}

}  // namespace orvik::steam
