#pragma once

// The failure of any self-update step, worded as the user finally reads it.

#include <string>
#include <system_error>
#include <variant>

namespace orvik::update {

// The launcher's web site: the release feed's host, named in messages. A build parameter.
inline constexpr const char* kSiteHost = ORVIK_SITE;

struct UpdateError {
  struct Unreachable {
    std::string host;
    std::string text;
  };
  struct BadFeed {
    std::string text;
  };
  struct ChecksumMismatch {};
  struct BrokenDownload {
    std::string text;
  };
  struct NotInstallable {
    std::string text;
  };
  struct Io {
    std::string text;  // the system's own wording
  };
  std::variant<Unreachable, BadFeed, ChecksumMismatch, BrokenDownload, NotInstallable, Io> value;

  std::string message() const;
};

UpdateError io_error(std::error_code code);

}  // namespace orvik::update
