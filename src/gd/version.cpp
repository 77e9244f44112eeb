/*
 * Parses, prints and compares game versions held as a number and a string of fraction digits.
 * Parsing strips trailing zeros, and the comparisons depend on that: equal versions must have
 * equal fraction strings. Printing puts a single 0 back when the fraction is empty, so 2.000 comes
 * out as 2.0.
 */
#include "gd/version.h"

#include <algorithm>
#include <charconv>

#include "format/text.h"
#include "platform/fatal.h"

namespace orvik::gd {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::expected<GdVersion, ParseError> GdVersion::from_str(std::string_view text) {
  auto fail = [&] {
    return std::unexpected(ParseError(fmt::format("\"{}\" isn't a GD version", text)));
  };
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return fail();
  std::string_view major_part = text.substr(0, dot);
  std::string_view fraction_part = text.substr(dot + 1);
  // Digits are required on both sides, which turns down "2." and ".2"; a second dot, as in
  // "2.2.1", lands in the fraction and fails too.
  if (!all_digits(major_part) || !all_digits(fraction_part)) return fail();
  std::uint64_t major = 0;
  if (!format::parse_u64(major_part, major) || major > UINT16_MAX) return fail();
  while (!fraction_part.empty() && fraction_part.back() == '0') fraction_part.remove_suffix(1);
  return GdVersion{static_cast<std::uint16_t>(major), std::string(fraction_part)};
}

std::optional<std::string_view> GdVersion::write_text(std::span<char> room) const {
  // A 16-bit major has at most five digits, so the conversion can't run out of room.
  char digits[8];
  char* const digits_end = std::to_chars(digits, digits + sizeof digits, major).ptr;
  const std::string_view shown_fraction =
      fraction.empty() ? std::string_view("0") : std::string_view(fraction);
  const auto digit_count = static_cast<std::size_t>(digits_end - digits);
  // Checked before anything is copied, so room stays untouched when the text doesn't fit.
  if (digit_count + 1 + shown_fraction.size() > room.size()) return std::nullopt;
  char* end = std::copy(digits, digits_end, room.data());
  *end++ = '.';
  end = std::ranges::copy(shown_fraction, end).out;
  return std::string_view(room.data(), static_cast<std::size_t>(end - room.data()));
}

// Written without the formatter, in one allocation.
std::string GdVersion::to_string() const {
  // Five digits of a u16 and the dot, then the fraction ("0" when it is empty).
  std::string text(6 + std::max<std::size_t>(fraction.size(), 1), '\0');
  const std::optional<std::string_view> written = write_text(text);
  // The buffer assumes a five-digit major, so the surplus is cut: 2.2081 gets 10 characters and
  // keeps 6.
  text.resize(written ? written->size() : 0);
  return text;
}

std::string GdVersion::debug() const {
  return fmt::format("GdVersion {{ major: {}, fraction: \"{}\" }}", major, fraction);
}

// Fractions compare as strings: 2.113 is older because "113" sorts before "2", while 2.2 itself is
// not.
bool is_before_2_2(const GdVersion& version) {
  auto v2_2 = GdVersion::from_str("2.2");
  if (!v2_2) platform::fatal("a fixed version parses");
  return version < *v2_2;
}

}  // namespace orvik::gd
