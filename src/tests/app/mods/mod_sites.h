#pragma once

// Geode's API, its downloads and Echo's web site, all on one loopback HTTPS server.

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "../../mods/fake_hosts.h"
#include "../../mods/package_writer.h"
#include "app/mods/install.h"
#include "mods/geode_install.h"
#include "net/sha256.h"

namespace orvik::app::mods::test {

inline std::string digest(std::string_view bytes) {
  return orvik::net::hex(net::sha256(bytes));
}

class ModSites {
 public:
  // What Geode's API answers for a loader or mod it has no version of.
  ModSites() {
    hosts.answer("/v1/loader/versions/latest", R"({"error": "Latest version not found"})", 404);
  }
  void no_mod(const std::string& id) {
    hosts.answer(fmt::format("/v1/mods/{}/versions/latest", id),
                 R"({"error": "Couldn't find valid mod version for given filters"})", 404);
  }

  ModSources sources() const {
    return {hosts.server(), orvik::mods::EchoSite{hosts.url("")}, std::string(kEchoModId)};
  }

  // A download; the digest of its bytes.
  std::string file(const std::string& path, std::string bytes) {
    std::string sum = digest(bytes);
    hosts.answer(path, std::move(bytes), 200, "application/octet-stream");
    return sum;
  }

  // The newest loader for Windows builds of `gd`, stable or a prerelease only.
  void loader(std::string_view version, bool prerelease, std::string_view gd = "2.2") {
    const std::string zip = testing::make_zip({{"Geode.dll", "MZ geode"}});
    const std::string path = fmt::format("/files/geode-{}.zip", version);
    nlohmann::json answer = {
        {"payload",
         {{"version", version},
          {"prerelease", prerelease},
          {"downloads", {{"win", {{"url", hosts.url(path)}, {"hash", file(path, zip)}}}}}}}};
    hosts.answer(
        fmt::format("/v1/loader/versions/latest?gd={}&platform=win&prerelease={}", gd, prerelease),
        answer.dump());
  }

  // A mod on the index with its required dependencies, each served the same way.
  void mod(const std::string& id, const std::vector<std::string>& dependencies = {}) {
    const std::string path = fmt::format("/files/{}.geode", id);
    const std::string archive =
        testing::make_zip({{"mod.json", fmt::format(R"({{"id": "{}", "version": "1.0.0"}})", id)}});
    nlohmann::json deps = nlohmann::json::array();
    for (const std::string& d : dependencies) {
      deps.push_back({{"mod_id", d}, {"version", ""}, {"importance", "required"}});
    }
    nlohmann::json answer = {{"payload",
                              {{"mod_id", id},
                               {"name", "Name of " + id},
                               {"version", "1.0.0"},
                               {"download_link", hosts.url(path)},
                               {"hash", file(path, archive)},
                               {"dependencies", deps}}}};
    hosts.answer(fmt::format("/v1/mods/{}/versions/latest", id), answer.dump());
  }

  // Echo's two feeds: Geode-mod builds by game version, and the DLL build when given.
  void echo_feeds(const std::vector<std::pair<std::string, orvik::mods::EchoRelease>>& geode,
                  const std::optional<orvik::mods::EchoRelease>& dll) {
    nlohmann::json builds = nlohmann::json::object();
    for (const auto& [gd, r] : geode) {
      builds[gd] = {{"geode", r.url}, {"sha256", r.sha256}, {"version", r.version}, {"gd", gd}};
      if (r.description) builds[gd]["description"] = *r.description;
    }
    hosts.answer("/download/latest.json", builds.dump());
    nlohmann::json dll_feed = nlohmann::json::object();
    if (dll) dll_feed = {{"dll", dll->url}, {"sha256", dll->sha256}, {"version", dll->version}};
    hosts.answer("/echo21/latest.json", dll_feed.dump());
  }

  // A build served at `path`.
  orvik::mods::EchoRelease echo_build(const std::string& path, std::string bytes,
                                      std::string version) {
    std::string sum = file(path, std::move(bytes));
    return {std::move(version), std::nullopt, hosts.url(path), std::move(sum)};
  }

  testing::FakeHosts hosts;
};

}  // namespace orvik::app::mods::test
