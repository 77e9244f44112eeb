// Launch readiness as a frame asks it: the play button and the instance table ask for every
// shown instance every frame. 50 mixed instances (Windows builds with and without Steam DRM,
// imported ones, macOS builds old and new) through the Wine route and through the Proton
// route, against one stat of each instance's executable (the floor). Goals: well under 1 ms
// per frame, and at most 3 times the floor (a ratio of at least 0.33). Executables written
// moments ago are read again on every ask (the stat can't yet tell a later change), so that
// case is measured apart.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/play/coordinator.h"
#include "bench_report.h"
#include "instances/instance_store.h"

namespace {

namespace sfs = std::filesystem;
using orvik::InstanceName;
using orvik::app::App;
using orvik::app::AppOptions;
using orvik::instances::Instance;
using orvik::instances::InstanceConfig;

constexpr int kInstances = 50;

std::string executable(bool steam_drm) {
  std::string bytes(4096, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[60] = 64;
  bytes.replace(64, 4, std::string("PE\0\0", 4));
  bytes[70] = 4;  // four sections, the DRM one last
  for (int i = 0; i < 4; ++i) bytes.replace(88 + 40 * i, 5, ".text");
  if (steam_drm) bytes.replace(88 + 40 * 3, 5, ".bind");
  return bytes;
}

void write(const sfs::path& path, const std::string& bytes) {
  sfs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct World {
  sfs::path root;
  std::vector<std::string> executables;  // the floor's paths, one per instance

  explicit World(const sfs::path& where, bool proton) : root(where) {
    sfs::remove_all(root);
    const sfs::path home = root / "home";
    const sfs::path data = root / "xdg/orvik";
    sfs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    // Steam for Windows in the launcher's prefix; the Wine is the system's, found on PATH.
    write(data / "wine/drive_c/Program Files (x86)/Steam/steam.exe", "");
    if (proton) {
      write(home / ".local/share/Steam/steamapps/common/Proton - Experimental/proton", "");
    }
    orvik::instances::InstanceStore store(data);
    for (int i = 0; i < kInstances; ++i) {
      InstanceName name = *InstanceName::from_str("I" + std::to_string(i));
      InstanceConfig config{.version = *orvik::gd::GdVersion::from_str("2.206"),
                            .game_folder = std::nullopt,
                            .platform = orvik::gd::GdPlatform::Windows,
                            .linked = false};
      const int kind = i % 5;
      if (kind == 3 || kind == 4) {
        config.platform = orvik::gd::GdPlatform::MacOs;
        if (kind == 4) config.version = *orvik::gd::GdVersion::from_str("2.113");
      }
      if (kind == 2) config.game_folder = root / "outside" / name.as_str();
      auto made = store.create(name, config);
      if (!made) {
        std::fprintf(stderr, "couldn't make an instance\n");
        std::exit(1);
      }
      if (config.platform == orvik::gd::GdPlatform::Windows) {
        sfs::path exe = made->game_dir() / "GeometryDash.exe";
        write(exe, executable(kind == 1));
        executables.push_back(exe.native());
      } else {
        sfs::path exe = made->game_dir() / "Geometry Dash.app/Contents/MacOS/Geometry Dash";
        write(exe, "");
        executables.push_back(exe.native());
      }
    }
  }
  ~World() { sfs::remove_all(root); }
};

// fresh: measured at once, while every executable is so new that its answer is read again
// each time; otherwise after the files have settled, as a launcher finds its instances.
void run(const std::string& label, bool proton, bool fresh) {
  World world(sfs::temp_directory_path() / "orvik-launch-readiness-bench", proton);
  AppOptions options;
  options.update.check = false;
  options.game_dirs = [] {
    return std::expected<std::vector<sfs::path>, std::error_code>(std::vector<sfs::path>{});
  };
  auto app = std::make_unique<App>(orvik::platform::Waker(), options);
  std::vector<const Instance*> shown;
  for (const auto& entry : app->library.instances) {
    if (entry) shown.push_back(&*entry);
  }
  if (shown.size() != static_cast<std::size_t>(kInstances)) {
    std::fprintf(stderr, "expected %d instances, found %zu\n", kInstances, shown.size());
    std::exit(1);
  }
  int ready = 0;
  auto frame = [&] {
    // What the frame's start does for readiness.
    app->play.readiness.begin_frame();
    for (const Instance* instance : shown) {
      ready += std::holds_alternative<orvik::app::LaunchReadiness::Ready>(
          launch_readiness(*app, *instance).value);
    }
  };
  auto floor = [&] {
    for (const std::string& exe : world.executables) {
      struct stat st {};
      ready += ::stat(exe.c_str(), &st) == 0;
    }
  };
  if (!fresh) std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  double best_ours = 1e9;
  double best_floor = 1e9;
  for (int round = 0; round < 5; ++round) {
    best_ours = std::min(best_ours, bench::seconds_per_call(frame, 0.05));
    best_floor = std::min(best_floor, bench::seconds_per_call(floor, 0.05));
  }
  bench::report(label, best_ours * 1e6, best_floor * 1e6, "us per frame");
  if (ready == 0) std::fprintf(stderr, "no instance was ready\n");
}

}  // namespace

int main() {
  for (bool fresh : {false, true}) {
    const std::string when = fresh ? ", just written" : "";
    run("launch_readiness, 50 instances, Wine route" + when + " vs one stat each", false, fresh);
    run("launch_readiness, 50 instances, Proton route" + when + " vs one stat each", true, fresh);
  }
  return 0;
}
