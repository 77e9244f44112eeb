/*
 * Decides whether a text may serve as an instance name. The input is first made valid UTF-8, then
 * checked for emptiness, then run through the remaining rules, the first broken one giving the
 * reason. An InstanceName is built only when no reason comes back, and it holds the repaired text,
 * not the raw input.
 */
#include "instance_name.h"

#include <algorithm>
#include <array>

#include "format/text.h"

namespace orvik {
namespace {

constexpr std::size_t kMaxCharacters = 64;
constexpr std::u32string_view kForbidden = U"\"*/:<>?\\|";
constexpr std::array<std::string_view, 22> kReserved{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Gives one element per code point, so the length limit counts characters and not bytes.
std::u32string decode(std::string_view text) {
  std::u32string out;
  std::size_t pos = 0;
  char32_t c;
  while (format::decode_utf8(text, pos, c)) out.push_back(c);
  return out;
}

// Covers the C0 controls, DEL and the C1 range.
bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Only the part before the first dot counts, in any ASCII case: "con.txt" is refused for "con",
// but "console" passes. Without a dot the whole name is compared.
bool reserved_on_windows(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  return std::ranges::any_of(kReserved, [&](std::string_view r) {
    return std::ranges::equal(stem, r, [](char a, char b) {
      return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
    });
  });
}

// An empty result means the name is fine. The name must not be empty, since its front and back are
// read; from_str rules that out first.
std::string reason_against(std::u32string_view name, std::string_view text) {
  if (name.size() > kMaxCharacters) return fmt::format("max {} characters", kMaxCharacters);
  // The forbidden characters are all ASCII, so the match can be narrowed to char for the message.
  auto forbidden = std::ranges::find_if(
      name, [](char32_t c) { return kForbidden.find(c) != std::u32string_view::npos; });
  if (forbidden != name.end())
    return fmt::format("can't contain {}", static_cast<char>(*forbidden));
  if (std::ranges::any_of(name, is_control)) return "no control characters";
  auto space_or_dot = [](char32_t c) { return c == U' ' || c == U'.'; };
  if (space_or_dot(name.front()) || space_or_dot(name.back())) {
    return "can't start or end with a space or dot";
  }
  if (reserved_on_windows(text)) return "reserved name on windows";
  return {};
}

}  // namespace

std::expected<InstanceName, std::string> InstanceName::from_str(std::string_view input) {
  // Names reach here from typed text and folder names; bytes that are not UTF-8 are held as
  // replacement characters so that every name is valid text.
  std::string text = format::is_utf8(input) ? std::string(input) : format::lossy_utf8(input);
  if (text.empty()) return std::unexpected(std::string("name can't be empty"));
  std::string reason = reason_against(decode(text), text);
  if (!reason.empty()) {
    return std::unexpected(fmt::format("\"{}\" can't be an instance name: {}", text, reason));
  }
  return InstanceName(std::move(text));
}

}  // namespace orvik
