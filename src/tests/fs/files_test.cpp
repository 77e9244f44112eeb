#include "fs/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <span>
#include <sstream>

namespace orvik::fs {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("orvik-atomic-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTemporary) {
  fs::path file = dir_ / "settings.txt";
  ASSERT_TRUE(write_atomic(file, "old\n").has_value());
  ASSERT_TRUE(write_atomic(file, "new\n", ".partial").has_value());
  EXPECT_EQ(read(file), "new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  fs::path file = dir_ / "instance.txt";
  ASSERT_TRUE(write_atomic(file, "keep me\n").has_value());
  // Bytes that stop coming half way, as an archive that turns out broken.
  int calls = 0;
  const Pieces broken = [&](std::span<char> into) -> std::expected<std::size_t, IoError> {
    if (++calls == 3) return std::unexpected(error_with_text(std::errc::io_error, "cut short"));
    std::fill(into.begin(), into.end(), 'x');
    return into.size();
  };
  auto result = write_atomic_from(file, broken);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "cut short");
  EXPECT_EQ(read(file), "keep me\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// What an attacker or a stray tool may have left at the names temporary files once had: none
// is written through, and the file outside the folder stays as it was.
TEST_F(AtomicFileTest, NothingPlantedAtATemporaryNameIsWrittenThrough) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  const fs::path victim = outside / "victim.txt";
  struct Planted {
    const char* file;
    const char* suffix;
    bool folder;  // a folder instead of a link
  };
  const Planted planted[] = {
      {"settings.txt", ".orvik-partial", false}, {"x.y.geode", ".orvik-partial", false},
      {"instance.txt", ".orvik-partial", false}, {"save-swap.lock", ".partial", false},
      {"settings.txt", ".orvik-partial", true},
  };
  for (const Planted& p : planted) {
    SCOPED_TRACE(std::string(p.file) + p.suffix);
    const fs::path folder = dir_ / "data";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(victim) << "the player's own file";
    const fs::path file = folder / p.file;
    const fs::path temp = file.string() + p.suffix;
    if (p.folder) {
      fs::create_directory(temp);
    } else {
      fs::create_symlink(victim, temp);
    }
    ASSERT_TRUE(write_atomic(file, "new\n", p.suffix).has_value());
    EXPECT_EQ(read(file), "new\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read(victim), "the player's own file");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  }
}

TEST_F(AtomicFileTest, MissingFolderIsAnOsError) {
  auto result = write_atomic(dir_ / "absent" / "f.txt", "x");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "No such file or directory (os error 2)");
}

// join stands in for operator/ on hot paths: any base, including empty ones, roots, trailing
// separators and dot names, and any relative tail, give the same path.
TEST(JoinTest, MatchesOperatorSlash) {
  std::mt19937 rng(7);
  // std::mt19937's output is fixed by the standard; distributions are not, so none are used.
  auto text = [&](std::size_t max_len, bool relative) {
    static constexpr std::string_view kAlphabet = "ab/. ";
    std::string out;
    for (std::size_t n = rng() % (max_len + 1); n > 0; --n) out += kAlphabet[rng() % 5];
    if (relative) {
      while (!out.empty() && out.front() == '/') out.erase(0, 1);
    }
    return out;
  };
  for (int i = 0; i < 5000; ++i) {
    const fs::path base(text(8, false));
    const std::string tail = text(6, true);
    const fs::path plain = base / tail;
    const fs::path joined = join(base, tail);
    ASSERT_EQ(joined.native(), plain.native())
        << "base \"" << base.native() << "\" tail \"" << tail << '"';
    ASSERT_TRUE(std::equal(joined.begin(), joined.end(), plain.begin(), plain.end()));
  }
}

}  // namespace
}  // namespace orvik::fs
