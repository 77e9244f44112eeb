/*
 * Reads the manifests of installed mod archives and the loader's saved switches, and writes those
 * switches back. The reader's list walks the mods folder, takes each manifest from its cache or
 * out of the zip, and joins it with the switches, which are read afresh on every call. Manifest
 * parsing goes through mod_from_json, which also serves archives that are still only in memory.
 * The readers are lenient, turning missing or malformed values into defaults or skipped entries,
 * while set_saved_bool refuses to overwrite a file it can't understand.
 */
#include "mods/geode_mods.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/try.h"
#include "format/json_depth.h"
#include "format/text.h"
#include "format/zip_buffer.h"
#include "mods/geode_mod_install.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;
using json = nlohmann::json;

constexpr std::string_view kSavedJson = "geode/mods/geode.loader/saved.json";

using Zip = format::ZipArchive;
using format::ZipFile;

// A failed open gives an empty handle and drops the error code; read_text_entry answers none for
// such a handle, so callers needn't test it.
Zip open_zip(const stdfs::path& path) {
  int error = 0;
  return Zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
}

Zip open_zip(std::string_view bytes) {
  auto zip = format::open_zip_buffer(bytes);
  return zip ? std::move(*zip) : Zip();
}

// The first `cap` bytes of the entry with exactly this name, when they are UTF-8.
std::optional<std::string> read_text_entry(zip_t* zip, const char* name, std::uint64_t cap) {
  if (zip == nullptr) return std::nullopt;
  const zip_int64_t index = zip_name_locate(zip, name, 0);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::uint64_t want = cap;
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE) != 0) {
    // The declared size only picks the first buffer, and the cap bounds it, so a huge claim can't
    // cause a huge allocation.
    want = std::min<std::uint64_t>(stat.size, cap);
  }
  ZipFile file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::nullopt;
  std::string text(static_cast<std::size_t>(want), '\0');
  std::size_t filled = 0;
  // The declared size may lie: read until the cap or the end, whichever comes first.
  while (filled < cap) {
    // Grows only when full: a declared 10 becomes 10 * 2 + 4096 = 4116, or the cap if that is
    // less. The new size is always above filled, so the read below never asks for 0 bytes, which
    // would look like the end.
    if (filled == text.size()) text.resize(std::min<std::uint64_t>(cap, text.size() * 2 + 4096));
    const zip_int64_t n = zip_fread(file.get(), text.data() + filled, text.size() - filled);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Cuts off the zero bytes that were never filled.
  text.resize(filled);
  if (!format::is_utf8(text)) return std::nullopt;
  return text;
}

std::optional<json> parse_json(std::string_view text) {
  // A value nested this deep would be written back by recursion, one call per level.
  if (!format::json_nests_within(text)) return std::nullopt;
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<json> manifest_of(zip_t* zip) {
  auto text = read_text_entry(zip, "mod.json", kManifestCap);
  if (!text) return std::nullopt;
  return parse_json(*text);
}

// Null for a missing name and for a value that isn't an object, so lookups can be chained without
// type checks. The pointer leads into the given json and lasts no longer than it.
const json* find(const json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text_of(const json& object, std::string_view name) {
  const json* value = find(object, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::vector<std::string> texts_of(const json& object, std::string_view name) {
  std::vector<std::string> out;
  const json* list = find(object, name);
  if (list == nullptr || !list->is_array()) return out;
  for (const json& item : *list) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<ManifestDependency> dependencies_of(const json& manifest) {
  std::vector<ManifestDependency> out;
  const json* list = find(manifest, "dependencies");
  if (list == nullptr) return out;
  // Two forms are accepted: a list of objects with an "id", or an object keyed by id. List items
  // without a text id are dropped.
  if (list->is_array()) {
    for (const json& item : *list) {
      if (auto id = text_of(item, "id"))
        out.push_back({std::move(*id), text_of(item, "version").value_or("")});
    }
  } else if (list->is_object()) {
    // Objects are maps in key order, so this is byte order of the ids.
    for (const auto& [id, value] : list->items()) {
      // In the keyed form, "a.b": "=2.1.0" and "a.b": {"version": "=2.1.0"} give the same
      // dependency. Without a version text it stays listed with an empty one.
      std::string version =
          value.is_string() ? value.get<std::string>() : text_of(value, "version").value_or("");
      out.push_back({id, std::move(version)});
    }
  }
  return out;
}

std::vector<ModLink> links_of(const json& manifest) {
  std::vector<ModLink> out;
  const json* links = find(manifest, "links");
  if (links == nullptr || !links->is_object()) return out;
  for (const auto& [key, value] : links->items()) {
    if (value.is_string()) out.push_back({key, value.get<std::string>()});
  }
  return out;
}

// A switch counts only as a JSON boolean; anything else is the default.
bool switch_of(const json& switches, std::string_view prefix, std::string_view id, bool fallback) {
  std::string key(prefix);
  key += id;
  const json* value = find(switches, key);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

// Every failure here ends in an empty object, so a broken save file still lets the mods be listed,
// all with default switches.
json read_switches(const stdfs::path& save) {
  // No save folder known: the loader's defaults, never a file below the working folder.
  if (save.empty()) return json::object();
  auto text = fs::read_own_file(save / kSavedJson);
  if (!text) return json::object();
  auto value = parse_json(*text);
  if (!value || !value->is_object()) return json::object();
  return std::move(*value);
}

// Compares whole path parts, so a folder whose name merely contains the bundle's name doesn't
// count.
bool inside_app_bundle(const stdfs::path& path) {
  return std::any_of(path.begin(), path.end(),
                     [](const stdfs::path& part) { return part == "Geometry Dash.app"; });
}

// "x.geode", not ".geode": an extension needs a stem before it.
bool has_geode_extension(std::string_view name) {
  return name.size() > 6 && name.ends_with(".geode");
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

// Lists the folder's mods by name. Archives without a usable manifest are left out, while a
// failure to read the folder itself fails the whole call.
std::expected<std::vector<GeodeMod>, fs::IoError> GeodeModsReader::list(const stdfs::path& game,
                                                                        const stdfs::path& save) {
  const stdfs::path mods_dir = geode_mods_dir(game);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(mods_dir.c_str()));
  if (!dir) {
    // A mods folder that doesn't exist yet means no mods, not an error.
    if (errno == ENOENT) return std::vector<GeodeMod>{};
    return std::unexpected(fs::os_error(errno));
  }
  const json switches = read_switches(save);
  const std::string_view platform_key = inside_app_bundle(mods_dir) ? "mac" : "win";
  std::string prefix = mods_dir.string();
  if (!prefix.ends_with('/')) prefix += '/';

  struct Listed {
    // Points into cache_, so entries there must keep their address while later files are inserted.
    const Metadata* metadata;
    std::optional<ModTime> modified;
    std::uint64_t size;
  };
  std::vector<Listed> listed;
  std::string full;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it has
    // to be cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(fs::os_error(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (!has_geode_extension(name)) continue;
    struct stat st {};
    // Flag 0 follows symbolic links, so size and time are those of the target. A file that can't
    // be examined, such as one just deleted, is skipped.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0) continue;
    const std::optional<ModTime> modified =
        ModTime{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
    const auto size = static_cast<std::uint64_t>(st.st_size);

    full.assign(prefix).append(name);
    auto cached = cache_.find(full);
    // Same size and same modification time mean the cached manifest is reused and the zip stays
    // closed. The key is the full path, which also settles platform_key, so a cached game version
    // belongs to the right platform. An archive that yields no manifest info isn't stored and is
    // opened again on the next call.
    if (cached == cache_.end() || cached->second.size != size ||
        cached->second.modified != modified) {
      ++archives_opened_;
      Zip zip = open_zip(stdfs::path(full));
      auto manifest = manifest_of(zip.get());
      std::optional<GeodeModInfo> info;
      if (manifest) info = mod_from_json(*manifest, platform_key);
      // A stale entry stays, but is no longer current.
      if (!info) continue;
      // Must come before info is moved into the entry. Lower-casing once here spares the sort from
      // doing it at each comparison.
      std::string sort_name = format::to_lower(info->name);
      Metadata fresh{std::move(*info), std::move(sort_name), modified, size};
      if (cached == cache_.end()) {
        cached = cache_.emplace(full, std::move(fresh)).first;
      } else {
        cached->second = std::move(fresh);
      }
    }
    listed.push_back({&cached->second, modified, size});
  }

  // Names compare without regard to case as far as to_lower folds it; equal names fall back to the
  // id, which keeps the order independent of how the folder is read.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.metadata->sort_name != b.metadata->sort_name) {
      return a.metadata->sort_name < b.metadata->sort_name;
    }
    return a.metadata->info.id < b.metadata->info.id;
  });
  std::vector<GeodeMod> mods;
  mods.reserve(listed.size());
  for (const Listed& item : listed) {
    const GeodeModInfo& info = item.metadata->info;
    // The switches are joined outside the cache, so a changed switch shows on the next call even
    // though the archive didn't change. Without a saved value a mod loads and isn't pinned.
    mods.push_back({info, item.modified, item.size,
                    switch_of(switches, "should-load-", info.id, true),
                    switch_of(switches, "is-pinned-", info.id, false)});
  }
  return mods;
}

std::optional<std::string> read_about(const stdfs::path& game, std::string_view id) {
  // The id comes from a manifest: only a real id may name the archive.
  if (!is_mod_id(id)) return std::nullopt;
  std::string name(id);
  name += ".geode";
  Zip zip = open_zip(geode_mods_dir(game) / name);
  return read_text_entry(zip.get(), "about.md", kAboutCap);
}

std::expected<void, ModError> set_geode_mod_enabled(const stdfs::path& save, std::string_view id,
                                                    bool on) {
  // The prefix has to stay the same as the one list passes to switch_of, or the saved switch would
  // not be found again.
  std::string key = "should-load-";
  key += id;
  return set_saved_bool(save, key, on);
}

std::expected<void, ModError> set_geode_mod_pinned(const stdfs::path& save, std::string_view id,
                                                   bool pinned) {
  std::string key = "is-pinned-";
  key += id;
  return set_saved_bool(save, key, pinned);
}

// Reads the whole object, changes one key and writes everything back, so the other settings in the
// file survive.
std::expected<void, ModError> set_saved_bool(const stdfs::path& save, std::string_view key,
                                             bool value) {
  const stdfs::path path = save / kSavedJson;
  // Stays empty when the file doesn't exist yet; the first switch then creates it.
  json object = json::object();
  if (auto text = fs::read_own_file(path)) {
    // The loader owns this file: one it can't have written is left as it is.
    if (!format::json_nests_within(*text)) {
      // parse_json checks the depth too, but answers none for any failure; testing first lets this
      // case have its own error.
      return std::unexpected(ModError{ModError::NestedTooDeep{path.string()}});
    }
    auto parsed = parse_json(*text);
    if (!parsed || !parsed->is_object()) {
      return std::unexpected(ModError{ModError::Unreadable{path.string()}});
    }
    // Only a missing file may be replaced by a new one. After any other read error the contents
    // are unknown, and writing would lose them.
    object = std::move(*parsed);
  } else if (text.error().code != std::errc::no_such_file_or_directory) {
    return std::unexpected(io_error(std::move(text.error())));
  }
  object[std::string(key)] = value;
  // Keys are the caller's texts: a byte that isn't UTF-8 must not stop the write.
  const std::string bytes = object.dump(-1, ' ', false, json::error_handler_t::replace);
  TRY(fs::make_dirs(path.parent_path()), io_error);
  TRY(fs::write_atomic(path, bytes, ".orvik-partial"), io_error);
  return {};
}

std::optional<json> mod_json(std::string_view archive) {
  Zip zip = open_zip(archive);
  return manifest_of(zip.get());
}

std::optional<GeodeModInfo> mod_from_json(const json& manifest, std::string_view platform_key) {
  // The id is the one required text; the rest falls back to empty or none. Its form isn't checked
  // here, so callers that name a file with it must use is_mod_id.
  auto id = text_of(manifest, "id");
  if (!id) return std::nullopt;
  GeodeModInfo info;
  info.name = text_of(manifest, "name").value_or(*id);
  info.developers = texts_of(manifest, "developers");
  // Both spellings are read, and the single developer goes after the listed ones.
  if (auto developer = text_of(manifest, "developer"))
    info.developers.push_back(std::move(*developer));
  info.description = text_of(manifest, "description");
  info.tags = texts_of(manifest, "tags");
  info.geode = text_of(manifest, "geode");
  info.gd = gd_for(manifest, platform_key);
  info.dependencies = dependencies_of(manifest);
  info.links = links_of(manifest);
  info.version = text_of(manifest, "version").value_or("");
  // Moved last, because the name's fallback above still copies from it.
  info.id = std::move(*id);
  return info;
}

// A plain text applies to every platform, an object only to its own keys: {"win": "*"} gives "*"
// for "win" and none for "mac".
std::optional<std::string> gd_for(const json& manifest, std::string_view platform_key) {
  const json* gd = find(manifest, "gd");
  if (gd == nullptr) return std::nullopt;
  if (gd->is_string()) return gd->get<std::string>();
  return text_of(*gd, platform_key);
}

}  // namespace orvik::mods
