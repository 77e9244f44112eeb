#pragma once

// Echo's DLL build in a game folder: which one is newest, and whether anything loads it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "mods/dll_mod.h"

namespace orvik::mods {

// Where Echo's DLL builds live, each named "Echo v{version}.dll".
inline constexpr std::string_view kEchoFolder = ".echo";

struct EchoDll {
  DllMod mod;           // switched-off builds count too
  bool loaded = false;  // something in the game folder loads it at game start

  bool operator==(const EchoDll&) const = default;
};

// Dot-separated unsigned decimal numbers ("1.2.10"); none when any part isn't one.
std::optional<std::vector<std::uint64_t>> echo_version(std::string_view text);

std::optional<EchoDll> find_echo(const std::filesystem::path& game_folder);

}  // namespace orvik::mods
