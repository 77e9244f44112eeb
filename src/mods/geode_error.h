#pragma once

#include <string>
#include <system_error>
#include <variant>

namespace orvik::mods {

// The error of every Geode loader and Geode mod operation.
struct GeodeError {
  struct Unreachable {
    std::string error;  // the request's failure text
  };
  struct Server {
    std::string text;
  };
  struct ChecksumMismatch {};
  struct Unpack {
    std::string text;
  };
  struct Write {
    std::error_code error;
  };
  struct NotAvailable {
    std::string what;
    std::string gd;
  };
  struct NotGeodeFile {
    std::string name;
  };
  struct Read {
    std::string path;
    std::error_code error;
  };

  std::variant<Unreachable, Server, ChecksumMismatch, Unpack, Write, NotAvailable, NotGeodeFile,
               Read>
      kind;

  std::string message() const;
};

}  // namespace orvik::mods
