#pragma once

// Small helpers shared by the save tests: a scratch folder, file trees written and read back
// in one call, and the mounts that make a folder read-only or full for real.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "fs/files.h"
#include "test_support/temp_dir.h"

namespace orvik::instances::test {

namespace fs = std::filesystem;

// Entry name -> bytes; a folder shows as "name/" with an empty value, a link as "name@".
using Tree = std::map<std::string, std::string>;

// The save tests' scratch folders live in memory.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir(Where::Memory) {}
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_tree(const fs::path& folder, const Tree& tree) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : tree) {
    if (name.ends_with('/')) {
      fs::create_directories(folder / name.substr(0, name.size() - 1));
    } else {
      write_file(folder / name, bytes);
    }
  }
}

// One level deep: what a save folder holds. A missing folder reads as nullopt.
inline std::optional<Tree> read_tree(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return std::nullopt;
  Tree tree;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      tree[name + "@"] = "";
    } else if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = read_whole(entry.path());
    }
  }
  return tree;
}

// Sets a file's modification time this far from now, as a write at that moment would have. A
// write a test makes just after the launcher's may fall in the same tick of the file system's
// clock; one that a player makes seconds later does not.
inline void set_written(const fs::path& file, std::chrono::seconds from_now) {
  std::error_code ec;
  fs::last_write_time(file, fs::file_time_type::clock::now() + from_now, ec);
  ASSERT_FALSE(ec) << file << ": " << ec.message();
}

// A file's modification time to the nanosecond, and that time put back on it, as a write in the
// same tick of the file system's clock, or under a clock set back, leaves it.
inline timespec written_at(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mtim;
}
inline void set_written_at(const fs::path& file, timespec when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// A tiny tmpfs, mounted for the life of the object when this process may mount (root in a
// container that allows it). Tests that need a real full or read-only disk skip without it.
class TinyTmpfs {
 public:
  explicit TinyTmpfs(const fs::path& where, std::size_t bytes) : where_(where) {
    fs::create_directories(where_);
    std::string options = "size=" + std::to_string(bytes);
    // Mounts of a private namespace go away with the process, even one that crashes. Where
    // the namespace can't be had (a process with threads) the mount is undone by hand.
    static const bool private_mounts =
        ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)private_mounts;
    mounted_ =
        ::geteuid() == 0 && ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~TinyTmpfs() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TinyTmpfs(const TinyTmpfs&) = delete;
  TinyTmpfs& operator=(const TinyTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  bool make_read_only() {
    return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// Runs `work` in a forked child that ends right after its `change`-th disk change, as a kill
// there would (none of the work's own clean-up runs). True when the work made fewer changes
// than that and ran to its end.
inline bool ran_out_before_change(int change, const std::function<void()>& work) {
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    int done = 0;
    orvik::fs::ScopedFileHook hook({.after = [&](orvik::fs::FileOp, const fs::path&) {
      if (++done == change) ::_exit(0);
    }});
    work();
    ::_exit(3);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  // Ended at the change (0) or ran to its end (3): nothing else.
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3))
      << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

}  // namespace orvik::instances::test
