#pragma once

// The file layer under save backups and the save swap. Every change these modules make to the
// disk goes through one of the operations below, so a test can fail any single one of them or
// stop the process right after it, and prove that nothing a player owns is lost either way.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace orvik::instances::save_files {

namespace fs = std::filesystem;

// An I/O failure: the operating system's error, or one of ours with its own wording.
struct IoError {
  std::error_code code;
  std::string detail;  // replaces the system's text when set

  std::string message() const;
};

IoError os_error(std::error_code code);
IoError os_error(int errno_value);
IoError error_with_text(std::errc kind, std::string text);

// A path as the user reads it: file-system bytes as text, invalid sequences replaced.
std::string display(const fs::path& path);

// The entries of a save folder that hold the save: regular files (links not followed) named
// "CC…" ending in ".dat".
bool is_save_file_name(std::string_view name);

// ---- Operations that change the disk ----

enum class FileOp {
  MakeDirs,      // create a folder and its missing parents
  MakeDir,       // create one folder that must not exist yet
  Rename,        // rename a file or folder, then flush both folders
  Remove,        // remove a file or an empty folder
  RemoveAll,     // remove a folder with everything in it
  WriteAtomic,   // replace a file through a flushed temporary sibling
  WriteDurable,  // create or truncate a file, write it and flush it
  CopyDurable,   // copy a file's bytes and mode, flush the copy
};

// Succeeds when the folder already exists. Permissions 0777 before the process's mask.
std::expected<void, IoError> make_dirs(const fs::path& dir);
// Fails with EEXIST when anything is already there.
std::expected<void, IoError> make_dir(const fs::path& dir);
std::expected<void, IoError> rename(const fs::path& from, const fs::path& to);
std::expected<void, IoError> remove(const fs::path& path);
std::expected<void, IoError> remove_all(const fs::path& path);
std::expected<void, IoError> write_atomic(const fs::path& path, std::string_view bytes,
                                          std::string_view temp_suffix);
std::expected<void, IoError> write_durable(const fs::path& path, std::string_view bytes);
std::expected<void, IoError> copy_durable(const fs::path& from, const fs::path& to);

// ---- Reading ----

std::expected<std::string, IoError> read_file(const fs::path& path);
// Follows links: a link to nothing does not exist.
bool exists(const fs::path& path);
// Best effort: the operations above already flush what they change.
void flush_dir(const fs::path& dir);

// ---- Test hook ----

// `before` runs ahead of each operation: an error it returns fails the operation untouched.
// `after` runs once an operation succeeded; a crash test ends the process there.
struct FileHook {
  std::function<std::error_code(FileOp, const fs::path&)> before = {};
  std::function<void(FileOp, const fs::path&)> after = {};
};

// Installs a hook for the life of this object (tests only; the save code is single-threaded).
class ScopedFileHook {
 public:
  explicit ScopedFileHook(FileHook hook);
  ~ScopedFileHook();
  ScopedFileHook(const ScopedFileHook&) = delete;
  ScopedFileHook& operator=(const ScopedFileHook&) = delete;

 private:
  FileHook hook_;
  FileHook* previous_;
};

}  // namespace orvik::instances::save_files
