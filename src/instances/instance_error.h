#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "instance_name.h"
#include "parse_error.h"

namespace orvik::instances {

// The instance store's error; its message is shown to the user as it is.
struct InstanceError {
  struct Exists {
    InstanceName name;
  };
  struct NotFound {
    InstanceName name;
  };
  struct NotAnInstance {
    std::filesystem::path folder;
    ParseError error;
  };
  struct BadConfig {
    InstanceName name;
    ParseError error;
  };
  struct Io {
    // "read", "create the folder", "write", "delete", "rename", and a rename's moves of
    // backups: "move the backups in", "move aside the older backups in", "move back …"
    std::string verb;
    std::filesystem::path path;
    std::error_code error;
  };
  // A game folder whose path isn't UTF-8: instance.txt keeps text, so it couldn't be found again.
  struct NotUtf8Folder {
    std::filesystem::path folder;
  };
  // A rename whose backups couldn't follow it and that couldn't be taken back either: the
  // instance has its new name, its backups still the old one, until the rename is finished.
  struct BackupsLeftBehind {
    InstanceName from;
    InstanceName to;
    std::filesystem::path backups;
    std::error_code error;
  };
  std::variant<Exists, NotFound, NotAnInstance, BadConfig, Io, NotUtf8Folder, BackupsLeftBehind>
      value;

  std::string message() const;
};

}  // namespace orvik::instances
