// Listing a game folder's 50 Geode mods, as the launcher does at every refresh: warm (every
// archive cached) beside a bare readdir-and-stat walk of the folder, the least any listing
// does; and cold (a fresh reader) beside libzip opening each archive and reading its mod.json
// unparsed. Goals: warm ratio at least 0.4, cold at least 0.7.

#include <fmt/format.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "folder_walk.h"
#include "mods/geode_mod_install.h"
#include "mods/geode_mods.h"

namespace {

namespace fs = std::filesystem;

// The listing check in main compares against this count, and so does the check on opened archives,
// so both follow when it changes.
constexpr int kMods = 50;

// Because it never returns, a caller can use a handle right after its null check without a branch
// of its own.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "geode_mods_bench: %s\n", what);
  std::exit(1);
}

// A manifest the size of a real one: a description, tags, links and a few dependencies.
std::string manifest(int i) {
  // Three dependencies per mod, with ids that wrap at kMods so they stay in 0 to 49. For i = 49
  // they are dev.dep49, dev.dep0 and dev.dep1, asking for >=1.0.0, >=1.1.0 and >=1.2.0. The
  // separator is empty for the first, so the list has no stray comma.
  std::string deps;
  for (int d = 0; d < 3; ++d) {
    deps += fmt::format(R"({}"dev.dep{}": {{"version": ">=1.{}.0", "importance": "required"}})",
                        d == 0 ? "" : ", ", (i + d) % kMods, d);
  }
  // Doubled braces come out of fmt as single ones. Argument 0 is the mod's index and argument 1
  // the dependency list, so i = 7 gives the id dev.mod7 and the version v1.7.3.
  return fmt::format(R"({{
  "geode": "4.2.0",
  "gd": {{"win": "2.2074", "mac": "2.2074", "android": "2.2074"}},
  "id": "dev.mod{0}",
  "name": "Mod number {0} with a longer name",
  "version": "v1.{0}.3",
  "developers": ["First Developer", "Second Developer"],
  "description": "Adds things to the game and changes a few others; mod {0} of the bench.",
  "tags": ["gameplay", "interface", "enhancement", "utility"],
  "links": {{"source": "https://example.invalid/dev/mod{0}", "community": "https://example.invalid/c"}},
  "dependencies": {{{1}}},
  "settings": {{"speed": {{"type": "float", "default": 1.0, "min": 0.1, "max": 10.0,
                          "name": "Speed", "description": "How fast things go"}},
               "enabled-features": {{"type": "string", "default": "all", "name": "Features"}}}},
  "resources": {{"sprites": ["resources/*.png"], "files": ["resources/*.json"]}}
}})",
                     i, deps);
}

// A mod archive: its manifest, an about text and a library of incompressible bytes.
void write_archive(const fs::path& path, int i, std::mt19937_64& rng) {
  // 256 KiB of noise, which deflate can't shrink, so each archive stays large on disk while the
  // manifest is a tiny part of it.
  std::string library(256 * 1024, '\0');
  for (char& c : library) c = static_cast<char>(rng());
  const std::string json = manifest(i);
  const std::string about = fmt::format("# Mod {}\n\nWhat it does, at some length.\n", i);
  int error = 0;
  // ZIP_TRUNCATE drops whatever an existing file at this path held, so the archive has exactly the
  // three entries below.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) fail("can't create an archive");
  const std::pair<const char*, const std::string*> entries[] = {
      {"mod.json", &json}, {"about.md", &about}, {"dev.mod.dll", &library}};
  for (auto [name, bytes] : entries) {
    // The last argument, 0, leaves the bytes owned by this function. libzip doesn't copy them and
    // reads them only in zip_close, so json, about and library must outlive that call.
    zip_source_t* source = zip_source_buffer(zip, bytes->data(), bytes->size(), 0);
    if (zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) < 0) fail("can't add an entry");
  }
  // The file is compressed and written here, not in zip_file_add, so disk errors first show at
  // this point.
  if (zip_close(zip) != 0) fail("can't write an archive");
}

// The cold reference: libzip opens every archive and reads its manifest, parsing nothing.
std::size_t read_manifests(const fs::path& dir) {
  std::size_t bytes = 0;
  std::string buffer;
  for (const auto& entry : fs::directory_iterator(dir)) {
    int error = 0;
    zip_t* zip = zip_open(entry.path().c_str(), ZIP_RDONLY, &error);
    // A file that doesn't open as a zip is passed over and adds nothing to the total.
    if (zip == nullptr) continue;
    zip_stat_t st;
    if (zip_stat(zip, "mod.json", 0, &st) == 0) {
      zip_file_t* file = zip_fopen(zip, "mod.json", 0);
      // st.size is the uncompressed size, so one read can take the whole manifest. The buffer is
      // shared by all archives and stops allocating once it has held the largest manifest.
      buffer.resize(st.size);
      if (file != nullptr) {
        bytes += static_cast<std::size_t>(zip_fread(file, buffer.data(), buffer.size()));
        zip_fclose(file);
      }
    }
    // Nothing was changed, so the handle is dropped without the write step that zip_close has.
    zip_discard(zip);
  }
  return bytes;
}

}  // namespace

int main() {
  bench::ScratchDir dir("orvik-geode-mods-bench");
  const fs::path game = dir.path / "game";
  const fs::path save = dir.path / "save";
  const fs::path mods = orvik::mods::geode_mods_dir(game);
  fs::create_directories(mods);
  // A fixed seed gives the same archive bytes on every run, so results from different runs can be
  // compared.
  std::mt19937_64 rng(7);
  std::string saved = "{";
  for (int i = 0; i < kMods; ++i) {
    write_archive(mods / fmt::format("dev.mod{}.geode", i), i, rng);
    // Mixes the saved states: mods divisible by 3 aren't to be loaded and those divisible by 7 are
    // pinned. Mod 0 gets false and true, mod 1 true and false, mod 21 false and true.
    saved += fmt::format(R"({}"should-load-dev.mod{}":{},"is-pinned-dev.mod{}":{})",
                         i == 0 ? "" : ",", i, i % 3 != 0, i, i % 7 == 0);
  }
  // A nested value that belongs to no mod, so the reader also has to get past unrelated data.
  saved += ",\"other\":{\"kept\":[1,2,3]}}";
  // Must come before the fopen below, which creates no folders and needs geode/mods/geode.loader
  // to exist. What this call stores is then replaced, since "wb" truncates the file.
  if (!orvik::mods::set_saved_bool(save, "created", true)) fail("can't write saved.json");
  {
    std::FILE* f = std::fopen((save / "geode/mods/geode.loader/saved.json").c_str(), "wb");
    if (f == nullptr) fail("can't write saved.json");
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
  }

  orvik::mods::GeodeModsReader warm;
  // This untimed listing fills the reader's cache, so the warm timing below doesn't include the
  // first opening of the archives.
  auto first = warm.list(game, save);
  if (!first || first->size() != kMods) fail("the listing is incomplete");

  std::size_t sink = 0;
  const double ours_warm = bench::seconds_per_call([&] { sink += warm.list(game, save)->size(); });
  const double floor = bench::seconds_per_call([&] { sink += bench::list_and_stat(mods); });
  // The reader is built and destroyed inside the timed call, so no call finds anything cached by
  // the one before.
  const double ours_cold = bench::seconds_per_call([&] {
    orvik::mods::GeodeModsReader cold;
    sink += cold.list(game, save)->size();
  });
  const double reference_cold = bench::seconds_per_call([&] { sink += read_manifests(mods); });
  // Checked after the timed listings: the count must still be the 50 opens of the first one. A
  // higher count would mean the warm figure included archive reads.
  if (warm.archives_opened() != kMods) fail("the warm listing reopened archives");

  bench::report(fmt::format("list {} mods warm vs readdir and stat", kMods), ours_warm * 1e6,
                floor * 1e6, "us");
  bench::report(fmt::format("list {} mods cold vs libzip reading mod.json", kMods), ours_cold * 1e6,
                reference_cold * 1e6, "us");
  // Printing a result that depends on sink keeps the compiler from dropping the timed work.
  fmt::print("warm listing: {:.1f} us per listing ({})\n", ours_warm * 1e6, sink > 0 ? "ok" : "-");
  return 0;
}
