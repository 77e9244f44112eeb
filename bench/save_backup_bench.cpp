// Backing up and restoring a 50 MB save of a few files, against `cp -a` of the same folder
// followed by `sync -f` of the copy in the same run: both sides end with the copy on the disk,
// so the ratio compares like with like.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "instances/save_backup.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace sb = orvik::instances::save_backup;

constexpr int kRuns = 5;

// A tool as a child process with an argument vector; no shell.
bool spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The copy, then its file system flushed.
bool cp_a_synced(const fs::path& from, const fs::path& to) {
  return spawn({"cp", "-a", from.string(), to.string()}) && spawn({"sync", "-f", to.string()});
}

void write_random(const fs::path& path, std::size_t bytes, std::mt19937_64& rng) {
  std::string data(bytes, '\0');
  for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
    std::uint64_t v = rng();
    std::copy_n(reinterpret_cast<const char*>(&v), 8, data.data() + i);
  }
  std::ofstream(path, std::ios::binary) << data;
}

// The best of a few runs: each run gets a fresh target, made outside the timing.
template <class Prepare, class Run>
double best_seconds(Prepare prepare, Run run) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    if (!run()) {
      std::fprintf(stderr, "save_backup_bench: a run failed\n");
      std::exit(1);
    }
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  // On the disk where saves live, not in memory: flushing is part of the cost.
  fs::path root = fs::temp_directory_path() / ("orvik-save-bench-" + std::to_string(::getpid()));
  fs::path save = root / "GeometryDash";
  fs::path backups = root / "backups";
  fs::path restored = root / "restored";
  fs::path copy = root / "copy";
  fs::create_directories(save);
  std::mt19937_64 rng(108);
  write_random(save / "CCGameManager.dat", 30 << 20, rng);
  write_random(save / "CCLocalLevels.dat", 16 << 20, rng);
  write_random(save / "CCGameManager2.dat", 3 << 20, rng);
  write_random(save / "CCLocalLevels2.dat", 1 << 20, rng);
  std::ofstream(save / "options.txt") << "not a save file";
  auto version = *orvik::gd::GdVersion::from_str("2.2081");

  auto clear = [&](const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
  };
  auto flush_page_cache_effects = [&] { ::sync(); };

  double ours_backup = best_seconds(
      [&] {
        clear(backups);
        flush_page_cache_effects();
      },
      [&] {
        auto made = sb::back_up_save(save, backups, version);
        return made && *made;
      });
  double cp_backup = best_seconds(
      [&] {
        clear(copy);
        flush_page_cache_effects();
      },
      [&] { return cp_a_synced(save, copy); });
  bench::report("save backup, 50 MB in 4 files", ours_backup * 1e3, cp_backup * 1e3, "ms");

  auto newest = sb::backup_folders(backups);
  if (!newest || newest->empty()) return 1;
  fs::path backup = newest->back();
  double ours_restore = best_seconds(
      [&] {
        clear(restored);
        fs::create_directories(restored);
        flush_page_cache_effects();
      },
      [&] {
        auto contents = sb::read_backup(backup);
        return contents && sb::restore_files(*contents, restored);
      });
  double cp_restore = best_seconds(
      [&] {
        clear(copy);
        flush_page_cache_effects();
      },
      [&] { return cp_a_synced(backup, copy); });
  bench::report("save restore, 50 MB in 4 files", ours_restore * 1e3, cp_restore * 1e3, "ms");

  clear(root);
  return 0;
}
