#pragma once

#include <string>
#include <system_error>
#include <variant>

#include "fs/files.h"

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
    fs::IoError error;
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

// A failed change to a game folder, as every Geode operation reports it.
GeodeError write_error(fs::IoError error);

}  // namespace orvik::mods
