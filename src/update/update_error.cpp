/*
 * Words each kind of update failure for the user and wraps system error codes as Io.
 */
#include "update/update_error.h"

#include "common/overloaded.h"
#include "fmt/format.h"
#include "platform/os_error.h"

namespace orvik::update {

// The visitor has one case per alternative, so a new alternative needs its own here to compile.
// BadFeed, NotInstallable and Io texts appear unchanged and must already read as full messages.
std::string UpdateError::message() const {
  return std::visit(
      common::Overloaded{
          [](const Unreachable& e) { return fmt::format("couldn't reach {}: {}", e.host, e.text); },
          [](const BadFeed& e) { return e.text; },
          [](const ChecksumMismatch&) {
            return std::string("the download doesn't match its checksum");
          },
          [](const BrokenDownload& e) { return fmt::format("the download is broken: {}", e.text); },
          [](const NotInstallable& e) { return e.text; },
          [](const Io& e) { return e.text; },
      },
      value);
}

UpdateError io_error(std::error_code code) {
  return UpdateError{UpdateError::Io{platform::os_error_text(code)}};
}

}  // namespace orvik::update
