#include "mods/echo_release.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/try.h"
#include "format/text.h"
#include "mods/echo.h"
#include "mods/geode_server.h"
#include "net/json_answer.h"

namespace orvik::mods {

namespace {

using json = nlohmann::json;

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The feed's body as JSON; a body that isn't JSON counts as null, which holds no builds.
std::expected<json, std::string> read_feed(const std::string& address) {
  auto body = get_text(address);
  if (!body) return std::unexpected(fmt::format("{}: {}", address, body.error().message()));
  auto value = net::parse_answer(*body);
  return value ? std::move(*value) : json();
}

}  // namespace

const EchoRelease* EchoReleases::for_geode(const gd::GdVersion& version) const {
  const std::string text = version.to_string();
  for (const GeodeEchoRelease& build : geode) {
    if (build.gd == text) return &build.release;
  }
  return nullptr;
}

std::optional<EchoRelease> release(const json& v, std::string_view url_key, const EchoSite& site) {
  auto sha256 = net::text_member(v, {"sha256"});
  auto url = net::text_member(v, {url_key});
  auto version = net::text_member(v, {"version"});
  if (!sha256 || !url || !version) return std::nullopt;
  std::transform(sha256->begin(), sha256->end(), sha256->begin(), format::ascii_lower);
  if (sha256->size() != 64 || !std::all_of(sha256->begin(), sha256->end(), is_lower_hex)) {
    return std::nullopt;
  }
  if (!url->starts_with(site.address + "/")) return std::nullopt;
  std::string_view bare = *version;
  while (bare.starts_with('v')) bare.remove_prefix(1);
  return EchoRelease{std::string(bare), net::text_member(v, {"description"}), std::move(*url),
                     std::move(*sha256)};
}

std::vector<GeodeEchoRelease> parse_geode_manifest(const json& root, const EchoSite& site) {
  std::vector<GeodeEchoRelease> out;
  auto take = [&](const json& candidate) {
    auto build = release(candidate, "geode", site);
    auto gd = net::text_member(candidate, {"gd"});
    if (build && gd) out.push_back({std::move(*gd), std::move(*build)});
  };
  take(root);
  if (root.is_object()) {
    // The object keeps its members sorted by name, byte by byte.
    for (const auto& [name, value] : root.items()) {
      if (value.is_object()) take(value);
    }
  }
  return out;
}

std::expected<EchoReleases, std::string> fetch_echo_releases(const EchoSite& site) {
  const json geode = TRY(read_feed(site.address + "/download/latest.json"));
  const json dll = TRY(read_feed(site.address + "/echo21/latest.json"));
  EchoReleases releases{parse_geode_manifest(geode, site), release(dll, "dll", site)};
  // The DLL build's version becomes a file name in the game folder: only digits and dots may
  // get there. A Geode-mod build's version is only ever a label.
  if (releases.dll && !echo_version(releases.dll->version)) releases.dll.reset();
  return releases;
}

}  // namespace orvik::mods
