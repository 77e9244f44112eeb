#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "fs/files.h"

namespace orvik::instances {

// What a save swap or its restore reports. The message is the sentence shown after
// "Couldn't swap the save in: " or "Couldn't put your usual save back: ".
struct SaveSwapError {
  // verb: "make", "remove", "read", "write", "back up", "finish the backup in", "move".
  struct Io {
    std::filesystem::path path;
    std::string verb;
    orvik::fs::IoError error;
  };
  // A swap failed part way and everything was put back.
  struct Move {
    std::filesystem::path from;
    std::filesystem::path to;
    orvik::fs::IoError error;
  };
  // A folder could not be moved; the journal stays for the next restore.
  struct Stranded {
    std::filesystem::path from;
    std::filesystem::path to;
    std::filesystem::path lock_file;
    orvik::fs::IoError error;
  };
  // The folders are in no arrangement a swap can leave; nothing was moved.
  struct Unexpected {
    std::string message;
    std::filesystem::path lock_file;
  };

  std::variant<Io, Move, Stranded, Unexpected> kind;

  std::string message() const;
};

}  // namespace orvik::instances
