/*
 * Finds the Proton data folder of a game that was added to Steam by hand, starting from the
 * client's binary shortcut files. Each user's bytes go through parse_shortcuts, which walks them
 * with ByteReader and keeps the program path and app id of each complete entry; steam_shortcuts
 * joins the lists. shortcut_compat_dir then matches a game folder against those program paths and
 * builds the data folder's path from the app id. Unreadable files are skipped, and malformed bytes
 * end that file's list early.
 */
#include "steam/shortcuts.h"

#include <fmt/format.h>

#include "format/text.h"
#include "steam/files.h"

namespace orvik::steam {

namespace {

enum : unsigned char { kMapStart = 0x00, kString = 0x01, kInt32 = 0x02, kMapEnd = 0x08 };

// The position never passes the end, so subtracting it from the size can't wrap; a failed c_string
// or u32_le leaves it where it was.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return pos_ == bytes_.size(); }

  // Requires at_end() to be false.
  unsigned char byte() { return static_cast<unsigned char>(bytes_[pos_++]); }

  // Bytes up to a NUL, the NUL consumed.
  std::optional<std::string_view> c_string() {
    std::size_t nul = bytes_.find('\0', pos_);
    if (nul == std::string_view::npos) return std::nullopt;
    std::string_view s = bytes_.substr(pos_, nul - pos_);
    pos_ = nul + 1;
    return s;
  }

  std::optional<std::uint32_t> u32_le() {
    if (bytes_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t v = 0;
    // Goes from the last byte down so that the first ends up lowest: 01 02 00 00 gives 0x0201,
    // which is 513.
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + static_cast<std::size_t>(i)]);
    }
    pos_ += 4;
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view strip_quotes(std::string_view s) {
  while (s.starts_with('"')) s.remove_prefix(1);
  while (s.ends_with('"')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<SteamShortcut> parse_shortcuts(std::string_view bytes) {
  std::vector<SteamShortcut> out;
  ByteReader in(bytes);
  int depth = 0;
  // The shortcut being read: its maps sit at depth 2 inside one outer map.
  std::optional<std::string> exe;
  bool has_app_id = false;
  std::uint32_t app_id = 0;
  while (!in.at_end()) {
    switch (in.byte()) {
      case kMapStart:
        if (!in.c_string()) return out;
        // Clearing both here keeps a shortcut without an exe or appid from inheriting the previous
        // one's.
        if (++depth == 2) {
          exe.reset();
          has_app_id = false;
        }
        break;
      case kMapEnd:
        // Maps nested inside a shortcut close at depth 3 or more and add nothing; an entry lacking
        // either field is dropped.
        if (depth == 2 && exe && has_app_id) out.push_back({std::move(*exe), app_id});
        // A stray end marker at depth 0 is ignored, so the depth can't go negative.
        if (depth > 0) --depth;
        break;
      case kString: {
        auto key = in.c_string();
        auto value = key ? in.c_string() : std::nullopt;
        if (!value) return out;
        if (depth == 2 && equals_ascii_ignoring_case(*key, "exe")) {
          exe = format::lossy_utf8(strip_quotes(*value));
        }
        break;
      }
      case kInt32: {
        auto key = in.c_string();
        auto value = key ? in.u32_le() : std::nullopt;
        if (!value) return out;
        if (depth == 2 && equals_ascii_ignoring_case(*key, "appid")) {
          app_id = *value;
          has_app_id = true;
        }
        break;
      }
      default:
        return out;
    }
  }
  return out;
}

std::vector<SteamShortcut> steam_shortcuts(const std::filesystem::path& steam) {
  std::vector<SteamShortcut> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(steam / "userdata", ec);
  // A missing userdata folder sets ec, which ends the loop at once with an empty list.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    auto bytes = read_file(it->path() / "config" / "shortcuts.vdf");
    if (!bytes) continue;
    auto found = parse_shortcuts(*bytes);
    out.insert(out.end(), std::make_move_iterator(found.begin()),
               std::make_move_iterator(found.end()));
  }
  return out;
}

std::optional<std::filesystem::path> shortcut_compat_dir(const std::filesystem::path& steam,
                                                         std::span<const SteamShortcut> shortcuts,
                                                         const std::filesystem::path& game_folder) {
  if (shortcuts.empty()) return std::nullopt;
  const std::filesystem::path target = canonical_or_given(game_folder);
  for (const SteamShortcut& shortcut : shortcuts) {
    // A bare program name has no parent folder to compare, so that shortcut is passed over.
    std::filesystem::path folder = std::filesystem::path(shortcut.exe).parent_path();
    if (folder.empty() || canonical_or_given(folder) != target) continue;
    auto candidate = steam / "steamapps" / "compatdata" / fmt::format("{}", shortcut.app_id);
    if (is_folder(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace orvik::steam
