#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which compatibility tool (a Proton build) Steam maps an app to, and the Steam runtime that
// tool needs.
namespace orvik::steam {

// Where Linux packages install compatibility tools for every user.
inline constexpr std::string_view kSharedCompatToolsDir = "/usr/share/steam/compatibilitytools.d";

struct CompatTool {
  std::filesystem::path folder;
  // The runtime app the tool requires, when it is installed with its entry point.
  std::optional<std::filesystem::path> runtime;

  bool operator==(const CompatTool&) const = default;
};

// The tool Steam's config.vdf maps app_id to, when that tool is installed with its "proton"
// script. shared_tools stands in for the system-wide tools folder.
std::optional<CompatTool> steam_compat_tool(
    const std::filesystem::path& steam, std::uint32_t app_id,
    const std::filesystem::path& shared_tools = kSharedCompatToolsDir);

// The text between the brace that follows the first `"key"` (white space and // comments may
// stand between them) and its matching closing brace.
std::optional<std::string_view> block(std::string_view text, std::string_view key);

// The internal name of a tool installed as a Steam app, from the second word of its
// "version" file: proton_9, proton_63, proton_experimental, proton_hotfix.
std::optional<std::string> builtin_name(const std::filesystem::path& dir);

// The folder of the tool called name: custom tools first (Steam's compatibilitytools.d, then
// shared_tools), then tools installed in the Steam libraries.
std::optional<std::filesystem::path> find_tool(
    const std::filesystem::path& steam, std::string_view name,
    const std::filesystem::path& shared_tools = kSharedCompatToolsDir);

// Entries of dir that are directories (links followed), in listing order.
std::vector<std::filesystem::path> subfolders(const std::filesystem::path& dir);

}  // namespace orvik::steam
