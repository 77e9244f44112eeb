#pragma once

// What the benchmarks of folder readers share: a fresh folder per run, and the floor of any
// listing, a bare readdir with a stat of each entry.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

// The bytes of the folder's entries; the program ends when it can't be opened.
inline std::size_t list_and_stat(const std::filesystem::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    std::fprintf(stderr, "can't open %s\n", dir.c_str());
    std::exit(1);
  }
  std::size_t bytes = 0;
  while (const dirent* e = ::readdir(d)) {
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0)
      bytes += static_cast<std::size_t>(st.st_size);
  }
  ::closedir(d);
  return bytes;
}

// A new folder under the system's temporary folder, removed with everything in it at the end.
struct ScratchDir {
  std::filesystem::path path;

  explicit ScratchDir(std::string_view name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "can't make a folder in %s\n", pattern.c_str());
      std::exit(1);
    }
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

}  // namespace bench
