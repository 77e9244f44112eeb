/*
 * Maps a catalog entry's platform to the tool's depot and system name, checks user names and
 * builds the argument list. to_arguments doesn't call username_problem, so that check is the
 * caller's job.
 */
#include "depot/download_request.h"

#include "fmt/format.h"

namespace orvik::depot {

std::uint32_t depot_of(gd::GdPlatform platform) {
  return platform == gd::GdPlatform::MacOs ? kMacOsDepot : kWindowsDepot;
}

std::string_view os_name_of(gd::GdPlatform platform) {
  return platform == gd::GdPlatform::MacOs ? "macos" : "windows";
}

std::optional<std::string> username_problem(std::string_view username) {
  if (username.size() > kUsernameCap) return "That's far too long for a Steam username";
  // Unsigned matters: where char is signed, a UTF-8 byte such as 0xC3 would be negative and count
  // as a control character.
  for (unsigned char c : username) {
    if (c < 0x20 || c == 0x7f) return "A Steam username can't hold control characters";
  }
  return std::nullopt;
}

std::vector<std::string> DownloadRequest::to_arguments() const {
  std::vector<std::string> args = {
      "-app",      fmt::format("{}", kGameAppId),
      "-depot",    fmt::format("{}", depot_of(entry.platform)),
      "-manifest", fmt::format("{}", entry.manifest.value),
      "-os",       std::string(os_name_of(entry.platform)),
      "-dir",      dir.native(),
  };
  // qr wins over a user name; with neither, no sign-in argument is passed.
  if (qr) {
    args.push_back("-qr");
  } else if (username) {
    args.push_back("-username");
    args.push_back(*username);
  }
  if (manifest_only) args.push_back("-manifest-only");
  if (remember_password) args.push_back("-remember-password");
  return args;
}

}  // namespace orvik::depot
