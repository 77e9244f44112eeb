/*
 * Builds small game folders out of stub files and turns a mods state into a short string. The
 * layout functions each write their own files below a given game folder, so a test combines them
 * to get the setup it wants. instance_at makes an instance over such a folder, and describe gives
 * the text that a table compares with.
 */
#pragma once

// Game folders with mod setups made at test time, instances over them, and mod states written
// as one short text so that a table can state what it expects.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../mods/mod_archives.h"
#include "../../support/files.h"
#include "app/mods/cache.h"
#include "common/overloaded.h"
#include "instances/instance.h"
#include "mods/orvik_loader.h"

namespace orvik::app::mods::test {

namespace stdfs = std::filesystem;

// Makes the instance directly from a config, never linked. `name` must be a valid instance name,
// as the parse result is dereferenced unchecked. `outside` sets a game folder other than the
// instance's own.
inline instances::Instance instance_at(const stdfs::path& folder, std::string_view name,
                                       std::string_view version,
                                       gd::GdPlatform platform = gd::GdPlatform::Windows,
                                       std::optional<stdfs::path> outside = std::nullopt) {
  stdfs::create_directories(folder);
  return instances::Instance::make(
      *InstanceName::from_str(name),
      instances::InstanceConfig{.version = testing::gd_version(version),
                                .game_folder = std::move(outside),
                                .platform = platform,
                                .linked = false},
      folder);
}

// What a game folder can hold, each a file or two.
inline void game_exe(const stdfs::path& game) {
  testing::write_text(game / "GeometryDash.exe", "MZ game");
}
inline void geode_loader(const stdfs::path& game) {
  testing::write_text(game / "Geode.dll", "MZ geode");
}
// Writes the launcher's real loader bytes, not a stub.
inline void own_loader(const stdfs::path& game) {
  testing::write_text(game / orvik::mods::kLoaderFile, orvik::mods::orvik_loader_dll());
}
// Doesn't write kLoaderFile; a test that needs Mega Hack's loader under that name adds it itself.
inline void mega_hack(const stdfs::path& game) {
  testing::write_text(game / "hackpro.dll", "MZ hack");
  testing::write_text(game / "hackproldr.dll", "MZ hack loader");
}
// A Geode mod archive in the game's mods folder.
inline void geode_mod(const stdfs::path& game, std::string_view id,
                      std::string_view version = "1.0.0", std::string_view name = {}) {
  // An empty name falls back to the id: "dev.a" alone gives geode/mods/dev.a.geode, named "dev.a",
  // version 1.0.0. The values go into the JSON unescaped, so they can't hold quotes or
  // backslashes.
  testing::write_text(
      game / "geode" / "mods" / fmt::format("{}.geode", id),
      testing::mod_archive(fmt::format(R"({{"id": "{}", "name": "{}", "version": "{}"}})", id,
                                       name.empty() ? id : name, version)));
}

// "Geode[a, b]", "Geode error", "NoGeode", "NoLoader(files)", "NoLoader", "MacTooOld",
// "Dll orvik-mods[a]", "Dll extensions[b]", "Dll orvik-mods error".
inline std::string describe(const ModsState& state) {
  // Every handler spells out std::string because std::visit needs one return type, and some return
  // literals. A state without a handler fails to compile.
  return std::visit(common::Overloaded{
                        [](const ModsState::Geode& s) -> std::string {
                          // Only the fact of an error is shown, not its cause.
                          if (!s.mods) return "Geode error";
                          std::vector<std::string> ids;
                          // The first star unwraps the result, the second the holder of the list
                          // inside it; the Dll state below has no such holder and takes one.
                          for (const auto& m : **s.mods) ids.push_back(m.info.id);
                          return fmt::format("Geode[{}]", fmt::join(ids, ", "));
                        },
                        [](const ModsState::NoGeode&) -> std::string { return "NoGeode"; },
                        [](const ModsState::NoLoader& s) -> std::string {
                          return s.game_files ? "NoLoader(files)" : "NoLoader";
                        },
                        [](const ModsState::MacTooOld&) -> std::string { return "MacTooOld"; },
                        [](const ModsState::Dll& s) -> std::string {
                          std::string_view folder = s.own ? "orvik-mods" : "extensions";
                          if (!s.mods) return fmt::format("Dll {} error", folder);
                          std::vector<std::string> names;
                          for (const auto& m : *s.mods) names.push_back(m.name);
                          // Names keep the order of the list, so a test also pins the sorting. Two
                          // own mods give "Dll orvik-mods[a, b]", and none gives "Dll
                          // orvik-mods[]".
                          return fmt::format("Dll {}[{}]", folder, fmt::join(names, ", "));
                        },
                    },
                    state.value);
}

}  // namespace orvik::app::mods::test
