/*
 * Writes the save-swap journal and parses it back. Writing first checks that the save path can
 * survive the line format, then renders the fields as text and replaces the file atomically;
 * reading checks the encoding before it splits the lines into fields. Both directions take the
 * state words from the same function, so what is written is what the parser compares against.
 */
#include "instances/swap_lock.h"

#include <fmt/core.h>

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"

namespace orvik::instances {
namespace {

std::optional<SwapState> parse_state(std::string_view word) {
  // A state added to the enum must be listed here too, or its journal would be written and then
  // refused as bad when read.
  for (SwapState s : {SwapState::SwappingIn, SwapState::SwappedIn, SwapState::SwappingOut}) {
    if (word == swap_state_text(s)) return s;
  }
  return std::nullopt;
}

}  // namespace

std::string_view swap_state_text(SwapState state) {
  switch (state) {
    case SwapState::SwappingIn:
      return "swapping-in";
    case SwapState::SwappedIn:
      return "swapped-in";
    case SwapState::SwappingOut:
      return "swapping-out";
  }
  // Only a value outside the enumerators gets here. Without a default label, a compiler can warn
  // when a new state lacks its case.
  return "";
}

std::string SwapLock::to_text() const {
  return fmt::format("instance {}\nsave {}\nhad-usual {}\nstate {}\n", instance.as_str(),
                     save.native(), had_usual ? "yes" : "no", swap_state_text(state));
}

std::expected<SwapLock, orvik::fs::IoError> SwapLock::from_text(std::string_view text,
                                                                const std::filesystem::path& path) {
  // Missing and invalid are the same to the caller; a later line replaces an earlier one
  // either way.
  std::optional<InstanceName> instance;
  std::optional<std::filesystem::path> save;
  // Three values, so that a missing or misspelt line is told apart from a plain "no"; restore()
  // picks its whole course by this field.
  enum class Usual { Invalid, Yes, No } had_usual = Usual::Invalid;
  std::optional<SwapState> state;
  format::Lines lines(text);
  for (std::string_view line; lines.next(line);) {
    // Only the first space splits the line, so "instance My Level Pack" yields the key "instance"
    // and the value "My Level Pack". Lines without a space and unknown keys are skipped.
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view key = line.substr(0, space);
    std::string_view value = line.substr(space + 1);
    if (key == "instance") {
      auto name = InstanceName::from_str(value);
      instance = name ? std::optional(*name) : std::nullopt;
    } else if (key == "save") {
      save = std::filesystem::path(std::string(value));
    } else if (key == "had-usual") {
      had_usual = value == "yes" ? Usual::Yes : value == "no" ? Usual::No : Usual::Invalid;
    } else if (key == "state") {
      state = parse_state(value);
    }
  }
  if (!instance || !save || had_usual == Usual::Invalid || !state) {
    return std::unexpected(orvik::fs::error_with_text(
        std::errc::bad_message, fmt::format("bad swap lock {}", format::path_text(path))));
  }
  return SwapLock{*instance, *save, had_usual == Usual::Yes, *state};
}

std::expected<std::optional<SwapLock>, orvik::fs::IoError> SwapLock::read(
    const std::filesystem::path& path) {
  auto text = orvik::fs::read_own_file(path);
  if (!text) {
    // Only a missing file means that no swap is pending. Any other failure is passed on, so
    // restore() stops before it touches a folder.
    if (text.error().code == std::errc::no_such_file_or_directory) return std::nullopt;
    return std::unexpected(text.error());
  }
  if (!format::is_utf8(*text)) {
    return std::unexpected(
        orvik::fs::error_with_text(std::errc::bad_message, "stream did not contain valid UTF-8"));
  }
  return TRY(from_text(*text, path));
}

std::expected<void, orvik::fs::IoError> SwapLock::write(const std::filesystem::path& path) const {
  // A line break in the path would cut its line short when the journal is read back.
  const std::string& text = save.native();
  // read() refuses a journal that isn't UTF-8, so such a path must be turned down here; swap_in()
  // writes the journal before its first rename, so nothing has moved yet.
  if (!format::is_utf8(text) || text.find_first_of("\r\n") != std::string::npos) {
    return std::unexpected(orvik::fs::error_with_text(
        std::errc::invalid_argument, fmt::format("can't write path {}", format::path_text(save))));
  }
  return orvik::fs::write_atomic(path, to_text(), ".partial");
}

}  // namespace orvik::instances
