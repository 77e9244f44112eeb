/*
 * Builds the paths of the backup folders below the data folder as plain text, without touching the
 * disk. Every path here is put together by join_parts_into, either directly into a caller's string
 * or through a new one that becomes a path. The two folders a screen asks for often have a writing
 * form, and their path-returning methods call it, so both forms always agree.
 */
#include "paths.h"

#include <initializer_list>

#include "fs/files.h"

namespace orvik {
namespace {

// The backups folders' names, each spelled here alone.
constexpr std::string_view kSaveBackups = "save-backups";
constexpr std::string_view kAutoBackups = "auto";
constexpr std::string_view kOwnSaveBackups = "instances";
constexpr std::string_view kMainSaveBackups = "main-save";
constexpr std::string_view kFirstSwapCopy = "usual-before-first-swap";
constexpr std::string_view kSetAsideBackups = "set-aside";

// data/part/part…, written over `out` with its room reserved first: a warm `out` allocates
// nothing, and a new one once.
void join_parts_into(std::string& out, const std::filesystem::path& data,
                     std::initializer_list<std::string_view> parts) {
  std::size_t size = data.native().size();
  // Each part costs its length and one '/': "/d" with "save-backups" and "auto" needs 2 + 13 + 5 =
  // 20 characters.
  for (std::string_view part : parts) size += 1 + part.size();
  out.reserve(size);
  bool first = true;
  for (std::string_view part : parts) {
    if (first) {
      // Nothing here clears `out`: the first join writes over its old text, and the later parts
      // are added behind it. With no parts, `out` would keep what it held.
      fs::join_into(out, data, part);
      first = false;
    } else {
      out += '/';
      out += part;
    }
  }
}

std::filesystem::path join_parts(const std::filesystem::path& data,
                                 std::initializer_list<std::string_view> parts) {
  std::string text;
  join_parts_into(text, data, parts);
  return std::filesystem::path(std::move(text));
}

}  // namespace

std::filesystem::path DataDir::auto_save_backups_dir() const {
  return join_parts(path, {kSaveBackups, kAutoBackups});
}

std::filesystem::path DataDir::own_save_backups_dir(const InstanceName& name) const {
  std::string text;
  own_save_backups_into(text, path, name);
  return std::filesystem::path(std::move(text));
}

std::filesystem::path DataDir::main_save_backups_dir() const {
  std::string text;
  main_save_backups_into(text, path);
  return std::filesystem::path(std::move(text));
}

// A name is never empty and holds no '/': it is one more part.
void DataDir::own_save_backups_into(std::string& out, const std::filesystem::path& data,
                                    const InstanceName& name) {
  join_parts_into(out, data, {kSaveBackups, kAutoBackups, kOwnSaveBackups, name.as_str()});
}

void DataDir::main_save_backups_into(std::string& out, const std::filesystem::path& data) {
  join_parts_into(out, data, {kSaveBackups, kAutoBackups, kMainSaveBackups});
}

std::filesystem::path DataDir::set_aside_backups_dir() const {
  // Lies beside the "auto" folder, not in it, so these backups are not among those below
  // auto_save_backups_dir.
  return join_parts(path, {kSaveBackups, kSetAsideBackups});
}

std::filesystem::path DataDir::first_swap_copy() const {
  return join_parts(path, {kSaveBackups, kFirstSwapCopy});
}

}  // namespace orvik
