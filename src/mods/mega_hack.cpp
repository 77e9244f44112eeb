#include "mods/mega_hack.h"

#include <string>
#include <system_error>
#include <vector>

#include "mods/dll_mod.h"
#include "mods/orvik_loader.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;

constexpr std::string_view kCandidates[] = {"XInput9_1_0.dll", "XInput9_1_0.dll.echo-backup",
                                            "XInput9_1_0.dll.orvik-backup"};

}  // namespace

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
    target.resize(target.size() - kDisabledSuffix.size());
  } else {
    target += kDisabledSuffix;
  }
  if (entry_exists(target)) {
    return std::unexpected(ModError{ModError::FileInTheWay{sfs::path(target).filename().string()}});
  }
  if (auto renamed = fs::rename(loader->path, target); !renamed) {
    return std::unexpected(io_error(renamed.error()));
  }
  return {};
}

bool extensions_enabled(const sfs::path& extensions) {
  return !entry_exists(extensions / kExtensionsOffMarker);
}

std::expected<void, ModError> set_extensions_enabled(const sfs::path& extensions, bool enabled) {
  if (extensions_enabled(extensions) == enabled) return {};
  const sfs::path marker = extensions / kExtensionsOffMarker;
  if (!enabled) {
    auto mods = list_dll_mods(extensions);
    if (!mods) return std::unexpected(io_error(mods.error()));
    std::vector<std::string> names;
    std::string text;
    for (const DllMod& mod : *mods) {
      if (!mod.enabled) continue;
      if (!names.empty()) text += '\n';
      text += mod.file_name;
      names.push_back(mod.file_name);
    }
    if (auto made = fs::make_dirs(extensions); !made) {
      return std::unexpected(io_error(made.error()));
    }
    if (auto written = fs::write_atomic(marker, text); !written) {
      return std::unexpected(io_error(written.error()));
    }
    for (const std::string& name : names) {
      if (auto off = set_dll_mod_enabled(extensions, name, false); !off) {
        return std::unexpected(off.error());
      }
    }
    return {};
  }
  auto text = fs::read_file(marker);
  if (!text) return std::unexpected(io_error(text.error()));
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string disabled = std::string(line) + std::string(kDisabledSuffix);
    std::error_code ec;
    if (!sfs::is_regular_file(extensions / disabled, ec)) continue;
    if (auto on = set_dll_mod_enabled(extensions, disabled, true); !on) {
      return std::unexpected(on.error());
    }
  }
  if (auto removed = fs::remove(marker); !removed) {
    return std::unexpected(io_error(removed.error()));
  }
  return {};
}

}  // namespace orvik::mods
