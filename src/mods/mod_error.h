#pragma once

#include <string>
#include <variant>

#include "fs/files.h"

namespace orvik::mods {

// The error of DLL-mod, loader and Mega Hack operations.
struct ModError {
  struct NotDll {
    std::string file_name;
  };
  struct NameTaken {
    std::string name;  // the mod's display name
  };
  struct FileInTheWay {
    std::string file_name;
  };
  struct Unreadable {
    std::string file_name;
  };
  // JSON the launcher won't read back: its arrays and objects open too many levels deep.
  struct NestedTooDeep {
    std::string file_name;
  };
  struct MegaHackLoaderMissing {};
  struct Io {
    fs::IoError error;
  };

  std::variant<NotDll, NameTaken, FileInTheWay, Unreadable, NestedTooDeep, MegaHackLoaderMissing,
               Io>
      kind;

  std::string message() const;
};

inline ModError io_error(fs::IoError error) {
  return ModError{ModError::Io{std::move(error)}};
}

}  // namespace orvik::mods
