#pragma once

// What one DepotDownloader run fetches, where it writes and how it signs in, and the tool's
// command line for it. The request never holds a password: the tool asks for it on its
// standard input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gd/catalog_entry.h"
#include "steam/library.h"

namespace orvik::depot {

inline constexpr std::uint32_t kGameAppId = steam::kGameAppId;
inline constexpr std::uint32_t kWindowsDepot = 322171;
inline constexpr std::uint32_t kMacOsDepot = 322172;

std::uint32_t depot_of(gd::GdPlatform platform);
// The operating-system name the tool is told: "windows" or "macos".
std::string_view os_name_of(gd::GdPlatform platform);

// Steam account names are at most 64 characters. The cap sits far past that, so only a name
// no account can have is refused, and far below what one argument of a command line may hold.
inline constexpr std::size_t kUsernameCap = 256;

// Why the tool can't be handed this user name, or none when it can: a NUL would cut the
// argument short, and other control characters or a huge name are never an account's.
std::optional<std::string> username_problem(std::string_view username);

struct DownloadRequest {
  gd::CatalogEntry entry;
  std::filesystem::path dir;
  std::optional<std::string> username;
  bool remember_password = false;
  bool qr = false;
  bool manifest_only = false;

  // -app, -depot, -manifest, -os, -dir, then the sign-in (-qr, else -username), then
  // -manifest-only and -remember-password when set. The folder passes byte for byte.
  std::vector<std::string> to_arguments() const;
};

}  // namespace orvik::depot
