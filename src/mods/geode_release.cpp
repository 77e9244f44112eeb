/*
 * Asks Geode's API for the newest loader build and turns the JSON answer into a GeodeRelease.
 * fetch_latest_geode asks for a stable build first and for a prerelease only when there is no
 * stable one; for macOS it then hands the result to with_mac_installer, which replaces the url and
 * hash and keeps the version and prerelease flag. An empty optional is a normal outcome, no
 * release for these filters, while GeodeError carries failures.
 */
#include "mods/geode_release.h"

#include <fmt/format.h>

#include "common/try.h"
#include "format/text.h"
#include "net/json_answer.h"

namespace orvik::mods {
namespace {

using json = nlohmann::json;

GeodeError server_error(std::string text) {
  return {GeodeError::Server{std::move(text)}};
}

std::string_view platform_key(gd::GdPlatform platform) {
  return platform == gd::GdPlatform::Windows ? "win" : "mac";
}

// The installer package of the code host's release v{version} in place of the API's download.
std::expected<GeodeRelease, GeodeError> with_mac_installer(GeodeRelease release,
                                                           const GeodeServer& server) {
  // A view into release.version, so that string must stay unmodified while v is in use. Leading
  // v's go because the tag and the asset name add their own: "v4.1.0" and "4.1.0" both ask for tag
  // "v4.1.0".
  std::string_view v = release.version;
  while (v.starts_with('v')) v.remove_prefix(1);
  // The version comes from an answer: one path segment, whatever it holds.
  const std::string body = TRY(get_text(
      fmt::format("{}/repos/geode-sdk/geode/releases/tags/v{}", server.releases, path_segment(v))));
  auto answer = net::parse_answer(body, "github's");
  if (!answer) return std::unexpected(server_error(answer.error().message()));

  const std::string asset = fmt::format("geode-installer-v{}-mac.pkg", v);
  const json* assets = net::member(*answer, {"assets"});
  // An answer without an assets array, such as an error body, falls through to the "has no" error
  // at the end.
  if (assets != nullptr && assets->is_array()) {
    for (const json& item : *assets) {
      if (net::text_member(item, {"name"}) != asset) continue;
      auto digest = net::text_member(item, {"digest"});
      // GeodeRelease promises a SHA-256, so a package with no digest, or one of another kind, is
      // refused instead of returned without a usable hash.
      if (!digest || !digest->starts_with("sha256:")) {
        return std::unexpected(server_error(fmt::format("{} has no checksum", asset)));
      }
      auto url = net::text_member(item, {"browser_download_url"});
      if (!url) return std::unexpected(server_error(fmt::format("{} has no download link", asset)));
      release.url = std::move(*url);
      // Drops the seven characters of "sha256:", so "sha256:AB12" becomes "ab12".
      release.hash = format::to_lower(std::string_view(*digest).substr(7));
      return release;
    }
  }
  return std::unexpected(server_error(fmt::format("geode {} has no {}", v, asset)));
}

}  // namespace

std::expected<std::optional<GeodeRelease>, GeodeError> latest_geode(const gd::GdVersion& version,
                                                                    gd::GdPlatform platform,
                                                                    bool prerelease,
                                                                    const GeodeServer& server) {
  const std::string_view key = platform_key(platform);
  // The loader question takes the version as displayed: 2.2, not server_gd's 2.200.
  const std::string body = TRY(get_text(server.api + "/loader/versions/latest",
                                        {{"gd", version.to_string()},
                                         {"platform", std::string(key)},
                                         {"prerelease", prerelease ? "true" : "false"}}));
  auto answer = net::parse_answer(body);
  if (!answer) return std::unexpected(server_error(answer.error().message()));

  if (auto error = net::text_member(*answer, {"error"}); error && !error->empty()) {
    // Matched exactly: this text alone means none, which is what lets fetch_latest_geode go on to
    // prereleases. Other non-empty error texts are failures.
    if (*error == "Latest version not found") return std::nullopt;
    return std::unexpected(server_error(std::move(*error)));
  }
  auto release_version = net::text_member(*answer, {"payload", "version"});
  if (!release_version) return std::unexpected(server_error(net::missing_text("version")));
  const bool is_prerelease = net::flag_member(*answer, {"payload", "prerelease"});
  auto url = net::text_member(*answer, {"payload", "downloads", key, "url"});
  if (!url) return std::unexpected(server_error(net::missing_text("download")));
  auto hash = net::text_member(*answer, {"payload", "downloads", key, "hash"});
  if (!hash) return std::unexpected(server_error(net::missing_text("checksum")));
  return GeodeRelease{std::move(*release_version), std::move(*url), format::to_lower(*hash),
                      is_prerelease};
}

std::expected<std::optional<GeodeRelease>, GeodeError> fetch_latest_geode(
    const gd::GdVersion& version, gd::GdPlatform platform, const GeodeServer& server) {
  auto release = latest_geode(version, platform, false, server);
  // Only an empty answer leads to the second question; a failed first one is returned as it is.
  if (release && !*release) release = latest_geode(version, platform, true, server);
  // Past this line both the expected and the optional hold a value, which the double dereference
  // below needs. A failed installer lookup fails the whole call; the API's download isn't used
  // instead.
  if (!release || !*release || platform == gd::GdPlatform::Windows) return release;
  return std::optional(TRY(with_mac_installer(std::move(**release), server)));
}

}  // namespace orvik::mods
