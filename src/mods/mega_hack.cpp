/*
 * Switches Mega Hack's loader and its extensions on and off by renaming files. The loader's state
 * is the suffix on its name; the extensions' state is a marker file whose text lists the names to
 * restore, one per line. Both setters read the current state first and do nothing when it already
 * matches.
 */
#include "mods/mega_hack.h"

#include <string>
#include <system_error>
#include <vector>

#include "common/try.h"
#include "format/text.h"
#include "mods/dll_mod.h"
#include "mods/orvik_loader.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;

constexpr std::string_view kCandidates[] = {"XInput9_1_0.dll", "XInput9_1_0.dll.echo-backup",
                                            "XInput9_1_0.dll.orvik-backup"};

}  // namespace

// The first match wins: the plain name comes before the backups, and each name is tried switched
// on before switched off.
std::optional<MegaHackLoader> find_mega_hack_loader(const sfs::path& game_folder) {
  for (std::string_view name : kCandidates) {
    for (bool enabled : {true, false}) {
      sfs::path path = game_folder / name;
      if (!enabled) path += std::string(kDisabledSuffix);
      if (file_contains(path, "hackproldr.dll")) return MegaHackLoader{path, enabled};
    }
  }
  return std::nullopt;
}

std::expected<void, ModError> set_mega_hack_enabled(const sfs::path& game_folder, bool enabled) {
  const auto loader = find_mega_hack_loader(game_folder);
  if (!loader) return std::unexpected(ModError{ModError::MegaHackLoaderMissing{}});
  if (loader->enabled == enabled) return {};
  std::string target = loader->path.string();
  if (enabled) {
    // The suffix is certain to be there: enabled is false only for a path that
    // find_mega_hack_loader built with it.
    target.resize(target.size() - kDisabledSuffix.size());
  } else {
    target += kDisabledSuffix;
  }
  if (entry_exists(target)) {
    return std::unexpected(ModError{ModError::FileInTheWay{sfs::path(target).filename().string()}});
  }
  TRY(fs::rename(loader->path, target), io_error);
  return {};
}

bool extensions_enabled(const sfs::path& extensions) {
  return !entry_exists(extensions / kExtensionsOffMarker);
}

std::expected<void, ModError> set_extensions_enabled(const sfs::path& extensions, bool enabled) {
  if (extensions_enabled(extensions) == enabled) return {};
  const sfs::path marker = extensions / kExtensionsOffMarker;
  if (!enabled) {
    const std::vector<DllMod> mods = TRY(list_dll_mods(extensions), io_error);
    std::vector<std::string> names;
    std::string text;
    for (const DllMod& mod : mods) {
      // Mods that were already off aren't listed, so switching on leaves them off.
      if (!mod.enabled) continue;
      if (!names.empty()) text += '\n';
      text += mod.file_name;
      names.push_back(mod.file_name);
    }
    TRY(fs::make_dirs(extensions), io_error);
    // Written before the first rename, so if one fails midway the names are already saved and
    // switching on can restore them.
    TRY(fs::write_atomic(marker, text), io_error);
    for (const std::string& name : names) TRY(set_dll_mod_enabled(extensions, name, false));
    return {};
  }
  const std::string text = TRY(fs::read_file(marker), io_error);
  format::Lines lines(text);
  for (std::string_view line; lines.next(line);) {
    if (line.ends_with('\r')) line.remove_suffix(1);  // the last line's too
    if (line.empty()) continue;
    const std::string disabled = std::string(line) + std::string(kDisabledSuffix);
    std::error_code ec;
    // A listed "a.dll" is looked for as "a.dll.disabled"; one that has been deleted or is already
    // on is skipped.
    if (!sfs::is_regular_file(extensions / disabled, ec)) continue;
    TRY(set_dll_mod_enabled(extensions, disabled, true));
  }
  // Removed last: after an earlier failure the marker still says off, and switching on again
  // finishes the rest.
  TRY(fs::remove(marker), io_error);
  return {};
}

}  // namespace orvik::mods
