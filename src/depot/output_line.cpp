/*
 * Sorts console text into DepotEvents by testing it against fixed phrases. parse_output_line
 * strips the line end and keypad escapes, then tries each kind in turn and falls back to Other, so
 * only a blank line yields nothing. The first match wins, which makes the order of the tests part
 * of the rules. No state is kept between calls, so a QR header and its rows come out as separate
 * events for the caller to put together.
 */
#include "depot/output_line.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "format/text.h"
#include "format/unicode.h"

namespace orvik::depot {
namespace {

using namespace std::string_view_literals;

// ESC [ ? 1 h ESC =: cursor-key and keypad application mode, written before prompts.
constexpr std::string_view kKeypadMode = "\x1b[?1h\x1b="sv;
// Several bytes long in UTF-8, which is why qr_row moves on by its size and not by one.
constexpr std::string_view kFullBlock = "\u2588"sv;

constexpr std::string_view kQrHeader = "Use the Steam Mobile App to sign in with this QR code:"sv;
constexpr std::string_view kRemembered = "Success! Next time you can login with -username "sv;
constexpr std::string_view kRememberFlag = " -remember-password"sv;
constexpr std::string_view kSteamGuard = "STEAM GUARD! "sv;

bool is_ascii_space(char c) {
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_ascii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// White space at both ends. ASCII ends, nearly every line, are settled byte by byte; anything
// else goes to the full Unicode rule.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  // A non-ASCII byte at an end may belong to a space such as U+00A0 with more ASCII spaces behind
  // it, so the full rule goes over both ends again.
  if (!s.empty() && (!is_ascii(s.front()) || !is_ascii(s.back()))) {
    return format::trim_white_space(s);
  }
  return s;
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (is_ascii(s[pos])) {
      if (!is_ascii_space(s[pos])) break;
      ++pos;
      continue;
    }
    // Decoding works on a copy of the position, so a character that is malformed or not white
    // space stays in the result whole.
    std::size_t next = pos;
    char32_t c;
    if (!format::decode_utf8(s, next, c) || !format::is_white_space(c)) break;
    pos = next;
  }
  return s.substr(pos);
}

// Decimal, an optional "+", digits only, no overflow.
bool parse_u64_plus(std::string_view s, std::uint64_t& out) {
  if (s.starts_with('+')) s.remove_prefix(1);
  return format::parse_u64(s, out);
}

// The text behind the prefix, as a view into s. A string equal to the prefix gives an empty view,
// which differs from no match.
std::optional<std::string_view> after(std::string_view s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return std::nullopt;
  return s.substr(prefix.size());
}

}  // namespace

// The closing colon is required, so a prompt that has only partly arrived, such as "Please enter
// your 2-factor", gives nothing.
std::optional<DepotEvent> parse_prompt(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty() || !t.ends_with(':')) return std::nullopt;
  if (t.starts_with("Enter account password for")) return DepotEvent{DepotEvent::PasswordPrompt{}};
  // The code prompts below match with or without this prefix; the password prompt above is matched
  // only without it.
  if (auto rest = after(t, kSteamGuard)) t = *rest;
  if (t.starts_with("Please enter your 2-factor auth code") ||
      t.starts_with("Please enter your 2 factor auth code")) {
    return DepotEvent{DepotEvent::CodePrompt{CodeSource{CodeSource::MobileApp{}}}};
  }
  if (auto rest = after(t, "Please enter the auth code sent to the email at ")) {
    // The colons go first and then any spaces that stood before them. An address that ends up
    // empty is still reported as EmailTo.
    std::string_view address = *rest;
    while (address.ends_with(':')) address.remove_suffix(1);
    address = trim(address);
    return DepotEvent{
        DepotEvent::CodePrompt{CodeSource{CodeSource::EmailTo{std::string(address)}}}};
  }
  if (t.starts_with("Please enter the authentication code sent to your email")) {
    return DepotEvent{DepotEvent::CodePrompt{CodeSource{CodeSource::Email{}}}};
  }
  return std::nullopt;
}

// At least one full block is needed, so a line of spaces alone is no row, and any character other
// than a block or a space refuses the whole line.
std::optional<std::vector<bool>> qr_row(std::string_view line) {
  if (line.find(kFullBlock) == std::string_view::npos) return std::nullopt;
  // Characters in pairs from the start, each pair one module, dark when it starts with a
  // full block; a last single character is a pair of its own.
  std::vector<bool> modules;
  // index counts characters while pos counts bytes; the pairing has to go by characters, as a
  // block and a space differ in length.
  std::size_t index = 0;
  for (std::size_t pos = 0; pos < line.size(); ++index) {
    bool block = line.substr(pos).starts_with(kFullBlock);
    if (!block && line[pos] != ' ') return std::nullopt;
    // Only the first character of a pair decides: two blocks, two spaces and a last block give
    // dark, light, dark.
    if (index % 2 == 0) modules.push_back(block);
    pos += block ? kFullBlock.size() : 1;
  }
  return modules;
}

// "Manifest 123 (abc)" leaves "123 (abc)" after the prefix, with open at 3; the detail starts at 5
// and is 9 - 1 - 5 = 3 long, "abc". Empty brackets give an empty detail.
std::optional<DepotEvent> manifest_found(std::string_view t) {
  auto rest = after(t, "Manifest ");
  if (!rest || !t.ends_with(')')) return std::nullopt;
  std::size_t open = rest->find(" (");
  if (open == std::string_view::npos || open + 2 >= rest->size()) return std::nullopt;
  auto id = gd::ManifestId::from_str(rest->substr(0, open));
  if (!id) return std::nullopt;
  std::string_view detail = rest->substr(open + 2, rest->size() - 1 - (open + 2));
  return DepotEvent{DepotEvent::ManifestFound{*id, std::string(detail)}};
}

// " 12.50% a/b.txt" gives 12.5 and "a/b.txt". The first "% " is the split, so the name may contain
// another, and spaces at the end of the name are kept.
std::optional<DepotEvent> progress(std::string_view line) {
  std::string_view s = trim_start(line);
  std::size_t mark = s.find("% ");
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view number = s.substr(0, mark);
  // std::from_chars takes a minus but no plus. The plus is dropped here unless a minus follows, so
  // "+5" is read as 5 while "+-0" stays whole and fails.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  float value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The number must fill everything before the mark, so "5 of 10% " is not progress.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // NaN fails both comparisons.
  if (!(value >= 0.0f && value <= 100.0f)) return std::nullopt;
  return DepotEvent{DepotEvent::DownloadProgress{value, std::string(s.substr(mark + 2))}};
}

// "Total downloaded: 10 bytes (20 bytes uncompressed)" gives downloaded 10 and uncompressed 20.
std::optional<DepotEvent> finished(std::string_view t) {
  auto rest = after(t, "Total downloaded: ");
  if (!rest) return std::nullopt;
  std::size_t first_end = rest->find(" bytes (");
  if (first_end == std::string_view::npos) return std::nullopt;
  // 8 is the length of " bytes (".
  std::string_view second = rest->substr(first_end + 8);
  std::size_t second_end = second.find(" bytes uncompressed)");
  if (second_end == std::string_view::npos) return std::nullopt;
  DepotEvent::Finished f;
  if (!parse_u64_plus(rest->substr(0, first_end), f.downloaded) ||
      !parse_u64_plus(second.substr(0, second_end), f.uncompressed)) {
    return std::nullopt;
  }
  return DepotEvent{f};
}

bool is_failure(std::string_view t) {
  return t.starts_with("Unable to download") || t.ends_with("Aborting.") ||
         t.ends_with("was not completely downloaded.") || t == "The operation was canceled.";
}

std::optional<DepotEvent> parse_output_line(std::string_view line) {
  // 1, 2: line end, then the keypad escape however often it repeats.
  while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
  while (line.starts_with(kKeypadMode)) line.remove_prefix(kKeypadMode.size());
  // Both forms are needed from here on: qr_row and progress take line with its leading spaces, the
  // phrase tests take t.
  const std::string_view t = trim(line);
  // 3
  if (t.empty()) return std::nullopt;
  // 4: leading spaces matter for the module pairs, so the untrimmed line.
  if (auto modules = qr_row(line)) return DepotEvent{DepotEvent::QrRow{std::move(*modules)}};
  // 5
  if (t == kQrHeader) return DepotEvent{DepotEvent::QrFollows{}};
  // 6
  if (auto rest = after(t, kRemembered)) {
    std::size_t flag = rest->find(kRememberFlag);
    // Without the flag the line is not dropped but goes on to the tests below.
    if (flag != std::string_view::npos) {
      return DepotEvent{DepotEvent::LoginRemembered{std::string(rest->substr(0, flag))}};
    }
  }
  // 7
  if (auto prompt = parse_prompt(t)) return prompt;
  // 8 to 12
  if (t.starts_with("The previous 2-factor auth code you have provided is incorrect")) {
    return DepotEvent{DepotEvent::WrongCode{}};
  }
  if (auto reason = after(t, "Failed to authenticate with Steam: ")) {
    return DepotEvent{DepotEvent::SignInFailed{std::string(*reason)}};
  }
  if (auto reason = after(t, "Unable to login to Steam3: ")) {
    return DepotEvent{DepotEvent::SignInFailed{std::string(*reason)}};
  }
  // parse_prompt has seen this line already and passed on it, as none of its code phrases follows
  // the shared prefix here.
  if (t.starts_with("STEAM GUARD! Use the Steam Mobile App to confirm")) {
    return DepotEvent{DepotEvent::ApproveInApp{}};
  }
  if (t.starts_with("Got ") && t.ends_with(" licenses for account!")) {
    return DepotEvent{DepotEvent::SignedIn{}};
  }
  // 13 to 15: the progress line keeps its own leading white space rule.
  if (auto e = manifest_found(t)) return e;
  if (auto e = progress(line)) return e;
  if (auto e = finished(t)) return e;
  // 16 to 18
  if (is_failure(t)) return DepotEvent{DepotEvent::Failure{std::string(t)}};
  if (t.starts_with("Encountered error downloading depot manifest")) {
    return DepotEvent{DepotEvent::ManifestError{std::string(t)}};
  }
  // Unrecognised text is passed on instead of being swallowed, so the caller still gets the line.
  return DepotEvent{DepotEvent::Other{std::string(t)}};
}

}  // namespace orvik::depot
