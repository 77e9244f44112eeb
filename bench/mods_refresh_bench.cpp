// The mods cache's refresh as a frame runs it: 20 instances with Geode and 50 mods each, read
// warm (every archive already parsed) beside the floor of any refresh, listing the same game
// and mods folders and stat'ing each entry; and cold (a fresh cache) for scale. Goals: warm
// within 2x of the floor (ratio at least 0.5) and well under one frame (16 ms).

#include <fmt/format.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/mods/cache.h"
#include "bench_report.h"
#include "folder_walk.h"
#include "instances/instance.h"
#include "mods/geode_mod_install.h"
#include "mods/geode_mods.h"

namespace {

namespace fs = std::filesystem;
namespace mods = orvik::app::mods;

// Multiplied by kMods this gives 1,000 archives, the count the first refresh must open. Mod ids
// and file names repeat from one instance to the next, so only the instance folder tells two such
// archives apart.
constexpr int kInstances = 20;
constexpr int kMods = 50;

// Marked noreturn because callers go straight on to use the pointer they have just tested, with no
// else branch.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "mods_refresh_bench: %s\n", what);
  std::exit(1);
}

// A mod archive with a manifest of a real mod's size and some incompressible library bytes.
void write_archive(const fs::path& path, int i, std::mt19937_64& rng) {
  // Random bytes don't deflate, so each archive stays a little over 32 KiB on disk. The generator
  // runs on from archive to archive, so the libraries differ between mods and between instances.
  std::string library(32 * 1024, '\0');
  for (char& c : library) c = static_cast<char>(rng());
  // Doubled braces are fmt's escape for literal ones, and {0} is the mod's index throughout. For i
  // = 3 the id is dev.mod3 and the version v1.3.3; the id matches the file name dev.mod3.geode
  // that main picks.
  const std::string json = fmt::format(
      R"({{"geode": "4.2.0", "gd": {{"win": "2.2074", "mac": "2.2074"}}, "id": "dev.mod{0}",
          "name": "Mod number {0}", "version": "v1.{0}.3", "developers": ["Someone"],
          "description": "Changes a few things; mod {0} of the bench.",
          "tags": ["gameplay", "interface"], "dependencies": {{"geode.node-ids": ">=1.0.0"}}}})",
      i);
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) fail("can't create an archive");
  const std::pair<const char*, const std::string*> entries[] = {{"mod.json", &json},
                                                                {"mod.dll", &library}};
  for (auto [name, bytes] : entries) {
    // The final 0 leaves ownership of the bytes with this function. libzip reads them only in
    // zip_close, so json and library must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(zip, bytes->data(), bytes->size(), 0);
    if (zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) < 0) fail("can't add an entry");
  }
  // The compressing and writing happen here, so a full disk or an unwritable folder shows up as
  // this call's failure rather than in the loop above.
  if (zip_close(zip) != 0) fail("can't write an archive");
}

}  // namespace

int main() {
  bench::ScratchDir dir("orvik-mods-refresh-bench");
  std::mt19937_64 rng(11);
  std::vector<orvik::instances::Instance> instances;
  for (int n = 0; n < kInstances; ++n) {
    const fs::path folder = dir.path / fmt::format("instance{}", n);
    const fs::path game = folder / "game";
    const fs::path mods_dir = orvik::mods::geode_mods_dir(game);
    fs::create_directories(mods_dir);
    // Both files stay empty: they are opened for writing and closed at once, so they add directory
    // entries but no content to read.
    std::FILE* exe = std::fopen((game / "GeometryDash.exe").c_str(), "wb");
    std::FILE* geode = std::fopen((game / "Geode.dll").c_str(), "wb");
    if (exe == nullptr || geode == nullptr) fail("can't write the game");
    std::fclose(exe);
    std::fclose(geode);
    for (int i = 0; i < kMods; ++i)
      write_archive(mods_dir / fmt::format("dev.mod{}.geode", i), i, rng);
    // One mod per instance is switched off, which puts a saved state in the same save folder that
    // the entries below hand to the cache.
    if (!orvik::mods::set_geode_mod_enabled(folder / "save", "dev.mod3", false)) {
      fail("can't write saved.json");
    }
    instances.push_back(orvik::instances::Instance::make(
        *orvik::InstanceName::from_str(fmt::format("Instance {}", n)),
        orvik::instances::InstanceConfig{.version = *orvik::gd::GdVersion::from_str("2.2074"),
                                         .game_folder = std::nullopt,
                                         .platform = orvik::gd::GdPlatform::Windows,
                                         .linked = false},
        folder));
  }
  std::vector<mods::ModsEntry> entries;
  // Each entry keeps a pointer into the instances vector, so nothing may be added to that vector
  // from here on: growth would move the elements and leave the pointers dangling.
  for (const auto& instance : instances) {
    entries.push_back({&instance, instance.folder / "save", mods::ModLoader::GeodeInstalled});
  }

  // Each refresh, warm or cold, gets this same instant, so by the time passed in, no time goes by
  // between calls.
  const auto now = std::chrono::steady_clock::now();
  mods::ModsCache warm;
  warm.refresh(entries, now);
  const auto opened = warm.reader.archives_opened();
  if (opened != kInstances * kMods) fail("the first refresh missed archives");

  // Adds up results from each timed body and is tested in the last print, so the compiler can't
  // discard the work as unused.
  std::size_t sink = 0;
  const double ours_warm = bench::seconds_per_call([&] {
    warm.refresh(entries, now);
    sink += warm.snapshots.size();
  });
  // Two folders per instance make 40 listings a call. The save folders are not part of this floor,
  // though the entries name them.
  const double floor = bench::seconds_per_call([&] {
    for (const auto& instance : instances) {
      const fs::path game = instance.game_dir();
      sink += bench::list_and_stat(game) + bench::list_and_stat(orvik::mods::geode_mods_dir(game));
    }
  });
  // Building and destroying the cache is inside the timing. Cold means a new cache object only:
  // the archives have already been read once, so the system may still hold their bytes in memory.
  const double ours_cold = bench::seconds_per_call([&] {
    mods::ModsCache cold;
    cold.refresh(entries, now);
    sink += cold.snapshots.size();
  });
  // Opening even one archive during the timed calls would make the warm figure meaningless, so the
  // count must still equal that of the first refresh.
  if (warm.reader.archives_opened() != opened) fail("the warm refresh reopened archives");

  const std::string what = fmt::format("{} instances of {} mods", kInstances, kMods);
  bench::report(fmt::format("refresh {} warm vs listing and stat'ing them", what), ours_warm * 1e3,
                floor * 1e3, "ms");
  bench::report(fmt::format("refresh {} cold vs listing and stat'ing them", what), ours_cold * 1e3,
                floor * 1e3, "ms");
  fmt::print("warm refresh: {:.2f} ms of a 16 ms frame ({})\n", ours_warm * 1e3,
             sink > 0 ? "ok" : "-");
  return 0;
}
