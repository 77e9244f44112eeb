#include "mods/echo.h"

#include <charconv>

#include "mods/orvik_loader.h"

namespace orvik::mods {

namespace sfs = std::filesystem;

namespace {

constexpr std::string_view kBuildStart = "Echo v";
// Echo's own loader carries this; so does a foreign loader that loads Echo by itself.
constexpr std::string_view kEchoAutoLoader = "echo_auto_loader";

std::optional<std::uint64_t> version_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  std::uint64_t value = 0;
  const char* end = part.data() + part.size();
  // For an unsigned value from_chars takes digits only, no sign, and reports overflow.
  auto [stop, ec] = std::from_chars(part.data(), end, value);
  if (part.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> echo_version(std::string_view text) {
  std::vector<std::uint64_t> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    auto part = version_part(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts.push_back(*part);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

std::optional<EchoDll> find_echo(const sfs::path& game_folder) {
  auto mods = list_dll_mods(game_folder / kEchoFolder);
  if (!mods) return std::nullopt;
  std::optional<DllMod> newest;
  std::vector<std::uint64_t> newest_version;
  for (DllMod& mod : *mods) {
    if (!std::string_view(mod.name).starts_with(kBuildStart)) continue;
    auto version = echo_version(std::string_view(mod.name).substr(kBuildStart.size()));
    // A prefix is older than the longer list; on a tie the later build wins.
    if (!version || (newest && *version < newest_version)) continue;
    newest = std::move(mod);
    newest_version = std::move(*version);
  }
  if (!newest) return std::nullopt;
  const bool loaded = file_contains(game_folder / kLoaderFile, kEchoAutoLoader) ||
                      file_contains(game_folder / kLoaderBackup, kEchoAutoLoader) ||
                      has_current_orvik_loader(game_folder);
  return EchoDll{std::move(*newest), loaded};
}

}  // namespace orvik::mods
