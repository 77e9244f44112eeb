/*
 * Turns a Geode failure into one line of text and wraps file-system errors in the same type, so
 * that callers pass a single error upwards.
 */
#include "mods/geode_error.h"

#include <fmt/format.h>

#include "common/overloaded.h"
#include "platform/os_error.h"

namespace orvik::mods {
std::string GeodeError::message() const {
  // No catch-all lambda stands here, so a new alternative in the variant fails to compile until it
  // gets its own text.
  return std::visit(
      common::Overloaded{
          [](const Unreachable& e) {
            return fmt::format("couldn't reach Geode's server: {}", e.error);
          },
          [](const Server& e) { return fmt::format("Geode's server: {}", e.text); },
          [](const ChecksumMismatch&) { return std::string("checksum mismatch"); },
          [](const Unpack& e) { return fmt::format("the download can't be unpacked: {}", e.text); },
          [](const Write& e) {
            return fmt::format("couldn't write the files: {}", e.error.message());
          },
          [](const NotAvailable& e) {
            return fmt::format("no {} for GD {} on this platform", e.what, e.gd);
          },
          [](const NotGeodeFile& e) { return fmt::format("{} isn't a .geode file", e.name); },
          [](const Read& e) {
            return fmt::format("couldn't read {}: {}", e.path, platform::os_error_text(e.error));
          },
      },
      kind);
}

// Fits as the error mapper of TRY around calls that fail with an IoError.
GeodeError write_error(fs::IoError error) {
  return {GeodeError::Write{std::move(error)}};
}

}  // namespace orvik::mods
