#pragma once

// The launcher's one disk layer. Every change the launcher makes to a file or folder goes
// through one of the operations below, so a test can fail any single one of them or stop the
// process right after it, and prove that nothing a player owns is lost either way. Files that
// matter are written to a temporary sibling, flushed, renamed into place, and their folder is
// flushed after.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fd.h"

namespace orvik::fs {

// An I/O failure: the operating system's error, or one of ours with its own wording.
struct IoError {
  std::error_code code;
  std::string detail;  // replaces the system's text when set

  std::string message() const;
};

// The system's code alone, for callers whose errors carry a std::error_code.
inline std::error_code error_code(const IoError& error) {
  return error.code;
}

IoError os_error(std::error_code code);
IoError os_error(int errno_value);
IoError error_with_text(std::errc kind, std::string text);

// ---- Operations that change the disk ----

enum class FileOp {
  MakeDirs,      // create a folder and its missing parents
  MakeDir,       // create one folder that must not exist yet
  Rename,        // rename a file or folder, then flush both folders
  Remove,        // remove a file or an empty folder
  RemoveAll,     // remove a folder with everything in it
  WriteAtomic,   // replace a file through a flushed temporary sibling
  WriteDurable,  // write a file whole, as WriteAtomic with the layer's own temporary name
  CopyDurable,   // copy a file's bytes and mode, flush the copy
  CreateNew,     // create a file that must not exist yet, for the caller to fill
  SetMode,       // change a file's permission bits
};

inline constexpr std::filesystem::perms kFileMode = static_cast<std::filesystem::perms>(0644);

// Succeeds when the folder already exists. Permissions 0777 before the process's mask.
std::expected<void, IoError> make_dirs(const std::filesystem::path& dir);
// Fails with EEXIST when anything is already there.
std::expected<void, IoError> make_dir(const std::filesystem::path& dir);
std::expected<void, IoError> rename(const std::filesystem::path& from,
                                    const std::filesystem::path& to);
std::expected<void, IoError> remove(const std::filesystem::path& path);
std::expected<void, IoError> remove_all(const std::filesystem::path& path);
// The bytes go to a new sibling named path+temp_suffix+"-" and a random tail, created the way
// create_new creates (nothing found at that name is written through), are flushed, renamed over
// path, and the folder is flushed: a crash leaves the old file or the new one. The temporary
// goes on failure; one a crash left behind goes when the file is next written.
std::expected<void, IoError> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                          std::string_view temp_suffix = ".orvik-tmp",
                                          std::filesystem::perms mode = kFileMode);
// As write_atomic, for files the caller renames into place itself or that only need to be
// whole: a link or a second name found at path is replaced, never written through.
std::expected<void, IoError> write_durable(const std::filesystem::path& path,
                                           std::string_view bytes,
                                           std::filesystem::perms mode = kFileMode);

// The suffix of the temporaries write_durable and copy_durable make, and write_atomic's unless
// told another. A temporary is named after the file it is made for: that name, the suffix, "-"
// and twelve lowercase hex digits.
inline constexpr std::string_view kTempSuffix = ".orvik-tmp";
// The name of the file `name` is a temporary of, made with `temp_suffix`; none when `name` is
// not named like one.
std::optional<std::string_view> temp_target_name(std::string_view name,
                                                 std::string_view temp_suffix);
// Removes from `folder` the temporaries with `temp_suffix` that a kill left of the files whose
// names `made_for` accepts: regular files only, links never followed, none that a writer of this
// process holds. Each removal is a Remove. Every error is ignored. For a start, while no other
// launcher is writing there; a write already clears the leftovers of its own name.
void remove_stale_temps(const std::filesystem::path& folder, std::string_view temp_suffix,
                        const std::function<bool(std::string_view name)>& made_for);

// Bytes that arrive in pieces (an archive's entry as it is unpacked): fills `into` and says how
// much it put there, 0 at the end; an error stops the write and is returned as it is.
using Pieces = std::function<std::expected<std::size_t, IoError>(std::span<char> into)>;
// As write_atomic and write_durable, with the bytes written piece by piece as they come, so
// that no more than one piece is ever held.
std::expected<void, IoError> write_atomic_from(const std::filesystem::path& path,
                                               const Pieces& pieces,
                                               std::string_view temp_suffix = ".orvik-tmp",
                                               std::filesystem::perms mode = kFileMode);
std::expected<void, IoError> write_durable_from(const std::filesystem::path& path,
                                                const Pieces& pieces,
                                                std::filesystem::perms mode = kFileMode);
// The bytes and permission bits of `from`, written as write_durable writes.
std::expected<void, IoError> copy_durable(const std::filesystem::path& from,
                                          const std::filesystem::path& to);
// Opens a new file for writing; links are not followed and nothing existing is reused.
std::expected<platform::FileDescriptor, IoError> create_new(const std::filesystem::path& path,
                                                            std::filesystem::perms mode);
std::expected<void, IoError> set_mode(const std::filesystem::path& path,
                                      std::filesystem::perms mode);

// ---- Reading ----

std::expected<std::string, IoError> read_file(const std::filesystem::path& path);

// The launcher's own small files (settings, instance files, journals, switch files) are read
// only when they are regular files of at most this size: a FIFO, a device or a huge file in
// their place must neither stall nor swamp the launcher.
inline constexpr std::uint64_t kOwnFileCap = 8 << 20;
enum class OwnFileFault { NotRegular = 1, TooLarge };
const std::error_category& own_file_category();
std::error_code make_error_code(OwnFileFault fault);
// What read_own_file makes of a link in the path's last step. The launcher's own files refuse
// one; a file of the user's, such as a config file kept among their dotfiles, may well be one.
enum class LastLink { Refuse, Follow };
// Opened without blocking and, unless told, without following a link in the last step; anything
// but a regular file of at most `cap` bytes fails with an OwnFileFault code.
std::expected<std::string, IoError> read_own_file(const std::filesystem::path& path,
                                                  std::uint64_t cap = kOwnFileCap,
                                                  LastLink last = LastLink::Refuse);
// Follows links: a link to nothing does not exist.
bool exists(const std::filesystem::path& path);
// A regular file, and a folder, links followed; what can't be looked at is neither.
bool is_file(const std::filesystem::path& path);
bool is_folder(const std::filesystem::path& path);
// Best effort: the operations above already flush what they change.
void flush_dir(const std::filesystem::path& dir);

// ---- Paths ----

// base / tail for a relative tail, made as one string and parsed once: a chain of operator/
// copies every component so far at each step.
std::filesystem::path join(const std::filesystem::path& base, std::string_view tail);
// The text of join(base, tail) into `into`, whose room is kept from call to call.
void join_into(std::string& into, const std::filesystem::path& base, std::string_view tail);

// ---- Between open files ----

// Told the size of each chunk once it is written; returning false stops the copy there.
using CopyChunk = std::function<bool(std::size_t bytes)>;
// Copies the rest of `in` to `out` from their current offsets: in the kernel where the two file
// systems allow it, else through a buffer. False when `chunk` stopped it. Not a disk change of
// its own: the operation that opened `out` is the one that flushes it.
std::expected<bool, std::error_code> copy_contents(int in, int out, const CopyChunk& chunk = {});

// ---- Test hook ----

// `before` runs ahead of each operation: an error it returns fails the operation untouched.
// `after` runs once an operation succeeded; a crash test ends the process there.
struct FileHook {
  std::function<std::error_code(FileOp, const std::filesystem::path&)> before = {};
  std::function<void(FileOp, const std::filesystem::path&)> after = {};
};

// Installs a hook for the life of this object (tests only, one at a time).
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

}  // namespace orvik::fs

template <>
struct std::is_error_code_enum<orvik::fs::OwnFileFault> : std::true_type {};
