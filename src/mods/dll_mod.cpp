/*
 * Treats the file name as the whole state of a mod: from_file_name decodes name and on/off state,
 * and listing, adding, removing and switching all go through it, so nothing is stored besides the
 * folder itself. Removing and switching first pass the given name through mod_in_folder, then
 * touch the disk; switching is just a rename.
 */
#include "mods/dll_mod.h"

#include <algorithm>
#include <system_error>

#include "common/try.h"
#include "format/text.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;

ModError not_dll(std::string_view name) {
  return ModError{ModError::NotDll{std::string(name)}};
}

}  // namespace

bool entry_exists(const sfs::path& path) {
  std::error_code ec;
  return sfs::exists(sfs::symlink_status(path, ec));
}

std::optional<DllMod> DllMod::from_file_name(std::string_view file_name) {
  std::string_view rest = file_name;
  const bool disabled = ends_with_ascii_ci(rest, kDisabledSuffix);
  if (disabled) rest.remove_suffix(kDisabledSuffix.size());
  // The length test refuses a bare ".dll", which would leave an empty name. "Foo.dll.disabled"
  // loses 9 characters, then 4, giving "Foo" with enabled false.
  if (rest.size() <= 4 || !ends_with_ascii_ci(rest, ".dll")) return std::nullopt;
  rest.remove_suffix(4);
  return DllMod{std::string(rest), std::string(file_name), !disabled};
}

std::expected<std::vector<DllMod>, fs::IoError> list_dll_mods(const sfs::path& folder) {
  std::vector<DllMod> mods;
  std::error_code ec;
  sfs::directory_iterator it(folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return mods;
  for (; !ec && it != sfs::directory_iterator(); it.increment(ec)) {
    const sfs::file_status status = it->symlink_status(ec);
    if (ec) break;
    // The status is that of the entry itself, so symbolic links are passed over like folders.
    if (!sfs::is_regular_file(status)) continue;
    const std::string name = it->path().filename().string();
    if (!format::is_utf8(name)) continue;
    if (auto mod = DllMod::from_file_name(name)) mods.push_back(std::move(*mod));
  }
  if (ec) return std::unexpected(fs::os_error(ec));
  struct Keyed {
    std::string key;
    DllMod mod;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(mods.size());
  // Braced initialisers run left to right, so the key is read from mod.name before mod is moved
  // away.
  for (DllMod& mod : mods) keyed.push_back({format::to_lower(mod.name), std::move(mod)});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Directory order is unspecified; the file name settles equal keys, so "a.dll" comes before
    // "a.dll.disabled" on every run.
    if (a.key != b.key) return a.key < b.key;
    return a.mod.file_name < b.mod.file_name;
  });
  mods.clear();
  for (Keyed& k : keyed) mods.push_back(std::move(k.mod));
  return mods;
}

std::expected<DllMod, ModError> mod_in_folder(std::string_view file_name) {
  auto mod = DllMod::from_file_name(file_name);
  if (!mod || file_name.find_first_of("/\\") != std::string_view::npos ||
      file_name.starts_with('.')) {
    return std::unexpected(not_dll(file_name));
  }
  return *mod;
}

std::expected<DllMod, ModError> add_dll_mod(const sfs::path& folder, const sfs::path& dll) {
  std::string file_name = dll.filename().string();
  if (!format::is_utf8(file_name)) file_name.clear();
  auto mod = DllMod::from_file_name(file_name);
  if (!mod || !mod->enabled) return std::unexpected(not_dll(file_name));
  TRY(fs::make_dirs(folder), io_error);
  // Compares names without suffixes, so a switched-off "foo.dll.disabled" also blocks adding
  // "Foo.dll".
  for (const DllMod& other : TRY(list_dll_mods(folder), io_error)) {
    if (equals_ascii_ci(other.name, mod->name)) {
      return std::unexpected(ModError{ModError::NameTaken{mod->name}});
    }
  }
  TRY(fs::copy_durable(dll, folder / file_name), io_error);
  return *mod;
}

std::expected<void, ModError> remove_dll_mod(const sfs::path& folder, std::string_view file_name) {
  const DllMod mod = TRY(mod_in_folder(file_name));
  TRY(fs::remove(folder / mod.file_name), io_error);
  return {};
}

std::expected<DllMod, ModError> set_dll_mod_enabled(const sfs::path& folder,
                                                    std::string_view file_name, bool enabled) {
  auto mod = mod_in_folder(file_name);
  if (!mod) return mod;
  if (mod->enabled == enabled) return mod;
  // Cutting the suffix by length works because a mod that is not enabled was recognised by that
  // very suffix, in whatever letter case.
  std::string new_name =
      enabled ? std::string(file_name.substr(0, file_name.size() - kDisabledSuffix.size()))
              : std::string(file_name) + std::string(kDisabledSuffix);
  // A POSIX rename silently replaces its target, so a taken name is refused first.
  if (entry_exists(folder / new_name)) {
    return std::unexpected(ModError{ModError::NameTaken{mod->name}});
  }
  TRY(fs::rename(folder / mod->file_name, folder / new_name), io_error);
  return *DllMod::from_file_name(new_name);
}

}  // namespace orvik::mods
