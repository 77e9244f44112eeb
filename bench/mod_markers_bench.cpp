// The marker searches behind the 2-second mod-state refresh, over 4 MiB DLLs that don't hold
// the marker (so every byte is searched): has_orvik_loader, find_mega_hack_loader over its
// candidate files, and find_echo's loaded flag. Each against `grep -F -c` of the same files
// (the goal is a ratio of at least 1.0) and against only reading them (the floor, at least 0.5).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "fs/files.h"
#include "mods/echo.h"
#include "mods/mega_hack.h"
#include "mods/orvik_loader.h"
#include "platform/process.h"

namespace {

namespace sfs = std::filesystem;

constexpr std::size_t kDllBytes = 4 << 20;

void write_dll(const sfs::path& path, std::mt19937& rng) {
  std::string bytes(kDllBytes, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() % 251);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The best of a few alternating rounds, so a busy machine slows both sides alike.
template <class Ours, class Reference>
void compare_rounds(std::string_view name, Ours&& ours, Reference&& reference) {
  double best_ours = 1e9;
  double best_reference = 1e9;
  for (int round = 0; round < 5; ++round) {
    best_ours = std::min(best_ours, bench::seconds_per_call(ours, 0.05));
    best_reference = std::min(best_reference, bench::seconds_per_call(reference, 0.05));
  }
  bench::report(name, best_ours, best_reference, "s");
}

template <class Ours>
void compare(std::string_view name, Ours&& ours, const std::string& needle,
             const std::vector<sfs::path>& files) {
  compare_rounds(std::string(name) + " vs grep -F -c", ours, [&] {
    orvik::platform::Command grep;
    grep.program = "grep";
    grep.args = {"-F", "-c", needle};
    for (const sfs::path& f : files) grep.args.push_back(f.native());
    auto out = orvik::platform::run_output(grep);
    // 1: no line matched, which is the case measured.
    if (!out || out->status.code() != 1) std::fprintf(stderr, "grep failed\n");
  });
  compare_rounds(std::string(name) + " vs plain read", ours, [&] {
    for (const sfs::path& f : files) {
      if (!orvik::fs::read_file(f)) std::fprintf(stderr, "read failed\n");
    }
  });
}

}  // namespace

int main() {
  const sfs::path game = sfs::temp_directory_path() / "orvik-mod-markers-bench";
  sfs::remove_all(game);
  sfs::create_directories(game / ".echo");
  std::mt19937 rng(11);
  // A foreign loader, its backup made by Echo's loader and by ours: every candidate is searched.
  const std::vector<sfs::path> loaders = {game / "XInput9_1_0.dll",
                                          game / "XInput9_1_0.dll.echo-backup",
                                          game / "XInput9_1_0.dll.orvik-backup"};
  for (const sfs::path& p : loaders) write_dll(p, rng);
  std::ofstream(game / ".echo" / "Echo v1.2.dll") << "x";

  compare("has_orvik_loader 4 MiB", [&] { (void)orvik::mods::has_orvik_loader(game); },
          "OrvikLoader ", {loaders[0]});
  compare(
      "find_mega_hack_loader 3 x 4 MiB", [&] { (void)orvik::mods::find_mega_hack_loader(game); },
      "hackproldr.dll", loaders);
  // The loaded flag reads the loader and our backup of it; the carried loader's size rules
  // out the rest without a read.
  compare("find_echo loaded flag 2 x 4 MiB", [&] { (void)orvik::mods::find_echo(game); },
          "echo_auto_loader", {loaders[0], loaders[2]});
  sfs::remove_all(game);
}
