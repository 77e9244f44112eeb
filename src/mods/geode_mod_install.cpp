/*
 * Resolves a mod and its required dependencies through the API, then downloads and writes them.
 * install_geode_mod works in three passes: a stack of pending ids is turned into version records,
 * the records into archives held in memory, and the archives go to write_geode_mods, which checks
 * them and hands each to write_geode_mod. Errors in the first two passes leave the mods folder
 * untouched. Ids are checked before they reach a request and again before they name a file.
 */
#include "mods/geode_mod_install.h"

#include <fmt/format.h>

#include <unordered_set>

#include "common/try.h"
#include "format/text.h"
#include "fs/files.h"
#include "mods/geode_install.h"
#include "net/json_answer.h"
#include "net/sha256.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;
using json = nlohmann::json;

// Matched against the API's error text in full: this one answer means no fitting version, while
// other error texts become a Server error.
constexpr std::string_view kNoVersion = "Couldn't find valid mod version for given filters";

GeodeError server_error(std::string text) {
  return {GeodeError::Server{std::move(text)}};
}

GeodeError not_a_mod_id(std::string_view id) {
  return server_error(fmt::format("\"{}\" isn't a mod id", id));
}

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool is_pin_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '+' || c == '-';
}

// "= v2.1.0" pins 2.1.0; anything but an exact pin of plain version characters asks for the
// newest fitting version.
std::optional<std::string> pin_of(std::string_view requirement) {
  // ">=2.1.0" starts with another character, so it is no pin and the newest fitting version is
  // asked for.
  if (!requirement.starts_with('=')) return std::nullopt;
  std::string_view rest = format::trim_white_space(requirement.substr(1));
  while (rest.starts_with('v')) rest.remove_prefix(1);
  // A bare "=" or "= v" leaves nothing to pin.
  if (rest.empty()) return std::nullopt;
  for (char c : rest) {
    // A space inside fails here, so a compound such as "=2.1.0 || =2.1.1" isn't taken for one
    // version.
    if (!is_pin_char(c)) return std::nullopt;
  }
  return std::string(rest);
}

std::vector<ModDependency> dependencies_of(const json& payload) {
  std::vector<ModDependency> out;
  const json* list = net::member(payload, {"dependencies"});
  if (list == nullptr || !list->is_array()) return out;
  for (const json& item : *list) {
    auto id = net::text_member(item, {"mod_id"});
    if (!id) continue;
    // A boolean "required" decides when there is one; otherwise "importance" must be exactly
    // "required". With neither, the dependency is optional and the installer skips it.
    bool required = false;
    if (const json* flag = net::member(item, {"required"}); flag != nullptr && flag->is_boolean()) {
      required = flag->get<bool>();
    } else {
      required = net::text_member(item, {"importance"}) == "required";
    }
    out.push_back({std::move(*id), net::text_member(item, {"version"}).value_or(""), required});
  }
  return out;
}

// A mod still to be fetched; without a version, the newest fitting one is asked for.
struct Pending {
  std::string id;
  std::optional<std::string> version;
};

}  // namespace

bool is_mod_id(std::string_view text) {
  if (text.empty()) return false;
  // Length of the current piece, reset at each dot. "a..b" fails at the second dot and "a." at the
  // end, both with a length of 0. As slashes are refused too, an accepted id can't step out of the
  // folder it names a file in.
  std::size_t piece = 0;
  for (char c : text) {
    if (c == '.') {
      if (piece == 0) return false;
      piece = 0;
    } else if (is_id_char(c)) {
      ++piece;
    } else {
      return false;
    }
  }
  return piece != 0;
}

stdfs::path geode_mods_dir(const stdfs::path& game) {
  return geode_dir(game) / "geode" / "mods";
}

std::string_view api_platform(bool mac) {
  if (!mac) return "win";
#if defined(__aarch64__) || defined(__arm64__)
  return "mac-arm";
#else
  return "mac-intel";
#endif
}

std::expected<std::optional<GeodeModVersion>, GeodeError> fetch_geode_mod_version(
    std::string_view id, const std::optional<std::string>& version, const gd::GdVersion& gd,
    bool mac, const GeodeServer& server) {
  // Both texts become one path segment each, whatever they hold.
  std::string body;
  // A pinned request names its version outright and sends no game version or platform; only the
  // "latest" request is filtered.
  if (version) {
    body = TRY(get_text(fmt::format("{}/mods/{}/versions/{}", server.api, path_segment(id),
                                    path_segment(*version))));
  } else {
    body = TRY(get_text(fmt::format("{}/mods/{}/versions/latest", server.api, path_segment(id)),
                        {{"gd", server_gd(gd)}, {"platforms", std::string(api_platform(mac))}}));
  }
  const json answer =
      TRY(net::parse_answer(body), [](net::NetError e) { return server_error(e.message()); });

  // An empty "error" text counts as no error.
  if (auto error = net::text_member(answer, {"error"}); error && !error->empty()) {
    if (*error == kNoVersion) return std::nullopt;
    return std::unexpected(server_error(std::move(*error)));
  }
  // A missing payload is read as an empty object, so it ends in the missing text error for
  // "mod_id" below.
  static const json kEmpty = json::object();
  const json* payload = net::member(answer, {"payload"});
  if (payload == nullptr) payload = &kEmpty;

  GeodeModVersion out;
  out.dependencies = dependencies_of(*payload);
  const std::pair<std::string_view, std::string*> texts[] = {{"mod_id", &out.id},
                                                             {"name", &out.name},
                                                             {"version", &out.version},
                                                             {"download_link", &out.download_link},
                                                             {"hash", &out.hash}};
  for (auto [member, field] : texts) {
    auto text = net::text_member(*payload, {member});
    if (!text) return std::unexpected(server_error(net::missing_text(member)));
    *field = std::move(*text);
  }
  out.hash = format::to_lower(out.hash);
  return out;
}

std::expected<std::vector<std::string>, GeodeError> install_geode_mod(const stdfs::path& game,
                                                                      std::string_view id,
                                                                      const gd::GdVersion& gd,
                                                                      bool mac,
                                                                      const GeodeServer& server) {
  const stdfs::path mods_dir = geode_mods_dir(game);
  // Ids are marked when pushed, not when fetched, so two mods that need each other don't loop and
  // a shared dependency is fetched once, at the version the first mod to name it asked for.
  std::unordered_set<std::string> seen{std::string(id)};
  // Last in, first out: if A needs B and C, the order is A, C, whatever C needs, then B. The
  // requested mod is popped first, which puts its name first in the result.
  std::vector<Pending> stack{{std::string(id), std::nullopt}};
  std::vector<GeodeModVersion> versions;

  while (!stack.empty()) {
    Pending entry = std::move(stack.back());
    stack.pop_back();
    if (!is_mod_id(entry.id)) return std::unexpected(not_a_mod_id(entry.id));
    // Reached with an entry in hand, so 64 mods in all pass and a 65th fails before it is fetched.
    if (versions.size() == kMaxInstallMods) {
      return std::unexpected(
          server_error(fmt::format("more than {} dependencies", kMaxInstallMods)));
    }
    auto fetched = TRY(fetch_geode_mod_version(entry.id, entry.version, gd, mac, server));
    if (!fetched) {
      return std::unexpected(GeodeError{GeodeError::NotAvailable{entry.id, gd.to_string()}});
    }
    // The archive is later named by the answered id, so it must be the id that was checked and
    // asked for.
    if (fetched->id != entry.id) {
      return std::unexpected(
          server_error(fmt::format("it answered {} when asked for {}", fetched->id, entry.id)));
    }
    for (const ModDependency& dependency : fetched->dependencies) {
      // Only dependencies are looked up in the mods folder, by file name and whatever their
      // version; the requested mod itself is fetched even when a copy is there.
      if (!dependency.required || dependency.id == "geode.loader") continue;
      // An id that isn't one names no file; it fails when its turn comes.
      if (is_mod_id(dependency.id) && orvik::fs::is_file(mods_dir / (dependency.id + ".geode"))) {
        continue;
      }
      if (!seen.insert(dependency.id).second) continue;
      stack.push_back({dependency.id, pin_of(dependency.version)});
    }
    versions.push_back(std::move(*fetched));
  }

  // The archives stay in memory until the last download has succeeded, so a failed one changes
  // nothing on disk.
  std::vector<ModArchive> archives;
  archives.reserve(versions.size());
  for (const GeodeModVersion& version : versions) {
    archives.push_back({version.id, TRY(download(version.download_link)), version.hash});
  }
  TRY(write_geode_mods(mods_dir, archives));

  std::vector<std::string> names;
  names.reserve(versions.size());
  for (GeodeModVersion& version : versions) names.push_back(std::move(version.name));
  return names;
}

std::expected<void, GeodeError> write_geode_mods(const stdfs::path& mods_dir,
                                                 const std::vector<ModArchive>& archives) {
  // A loop of its own, so a bad digest in the last archive is found before the first is written.
  for (const ModArchive& archive : archives) {
    if (!is_mod_id(archive.id)) return std::unexpected(not_a_mod_id(archive.id));
    if (!net::sha256_matches(archive.bytes, archive.hash)) {
      return std::unexpected(GeodeError{GeodeError::ChecksumMismatch{}});
    }
  }
  for (const ModArchive& archive : archives) {
    TRY(write_geode_mod(mods_dir, archive.id, archive.bytes));
  }
  return {};
}

std::expected<void, GeodeError> write_geode_mod(const stdfs::path& mods_dir, std::string_view id,
                                                std::string_view bytes) {
  // Callers check the id; this writer names a file with it, so it checks again.
  if (!is_mod_id(id)) return std::unexpected(not_a_mod_id(id));
  TRY(fs::make_dirs(mods_dir), write_error);
  std::string name(id);
  name += ".geode";
  // The rename replaces an older copy in one step, so the final name doesn't hold a half-written
  // archive.
  TRY(fs::write_atomic(mods_dir / name, bytes, ".orvik-partial"), write_error);
  return {};
}

}  // namespace orvik::mods
