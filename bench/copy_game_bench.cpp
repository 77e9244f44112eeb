// Copying a game-like folder (a few hundred files, about 250 MB) into the prefix's Steam
// library with copy_game, against `cp -a` of the same folder in the same run; then the time of
// a second put_instance of the unchanged instance, which must copy nothing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_report.h"
#include "launch/wine/steam_library.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using orvik::launch::wine::copy_game;
using orvik::launch::wine::SteamLibrary;

// Rounds of the copy comparison; the fastest of each side is reported.
constexpr int kRuns = 3;

double seconds_of(auto&& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 12 large files (the executable, libraries, sound banks) and 400 small and medium resources.
void make_game(const fs::path& game) {
  // The fixed seed gives the same contents and file sizes on each run of the benchmark.
  std::mt19937 rng(7);
  std::string block(1 << 20, '\0');
  // Random bytes keep a file system from storing the block as a hole or compressing it to almost
  // nothing.
  for (char& c : block) c = static_cast<char>(rng());
  auto write = [&](const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (std::size_t done = 0; done < size;) {
      // Files repeat the same 1 MiB block and the last piece is cut to fit: 12 MiB takes twelve
      // full writes, 100,000 bytes a single short one.
      std::size_t n = std::min(size - done, block.size());
      out.write(block.data(), static_cast<std::streamsize>(n));
      done += n;
    }
  };
  write(game / "GeometryDash.exe", 7 << 20);
  for (int i = 0; i < 11; ++i) write(game / ("lib" + std::to_string(i) + ".dll"), 12 << 20);
  for (int i = 0; i < 400; ++i) {
    // Sizes run from 100,000 to 499,999 bytes, so the 400 resources add roughly 120 MB to the 139
    // MiB of large files.
    write(game / "Resources" / ("sheet" + std::to_string(i) + ".png"),
          100000 + static_cast<std::size_t>(rng() % 400000));
  }
}

std::uintmax_t folder_size(const fs::path& dir) {
  std::uintmax_t total = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) total += e.file_size();
  }
  return total;
}

}  // namespace

int main() {
  fs::path root = fs::temp_directory_path() / "orvik-copy-game-bench";
  // The folder name is fixed, so an interrupted run may have left files here that would mix with
  // the new ones.
  fs::remove_all(root);
  fs::path game = root / "instance/game";
  make_game(game);
  std::printf("game folder: %.0f MB\n", static_cast<double>(folder_size(game)) / 1e6);

  // Larger than any real time, so the first round replaces it.
  double ours = 1e9;
  double reference = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    fs::path a = root / "ours";
    fs::path b = root / "cp";
    ours = std::min(ours, seconds_of([&] {
                      if (!copy_game(game, a)) std::fprintf(stderr, "copy_game failed\n");
                    }));
    reference = std::min(reference, seconds_of([&] {
                           orvik::platform::Command cp;
                           cp.program = "cp";
                           cp.args = {"-a", game.native(), b.native()};
                           auto done = orvik::platform::run_output(cp);
                           if (!done || !done->status.success())
                             std::fprintf(stderr, "cp failed\n");
                         }));
    // Both targets must be gone before the next round: with an existing target, cp would copy into
    // a game folder inside it instead of creating it. The removal stays outside the timed calls.
    fs::remove_all(a);
    fs::remove_all(b);
  }
  bench::report("copy_game 250 MB", ours, reference, "s");

  SteamLibrary library = SteamLibrary::in_prefix(root / "prefix");
  double first = seconds_of([&] { (void)library.put_instance(game, "Main"); });
  // Same source and same instance name as the call before, with nothing changed in between, so
  // this times only the check for changes.
  double second = seconds_of([&] { (void)library.put_instance(game, "Main"); });
  std::printf("put_instance: first %.3f s, unchanged again %.4f s\n", first, second);
  fs::remove_all(root);
}
