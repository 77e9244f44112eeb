#include "fs/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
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

TEST_F(AtomicFileTest, FailureKeepsTheOldFile) {
  fs::path file = dir_ / "instance.txt";
  ASSERT_TRUE(write_atomic(file, "keep me\n").has_value());
  // A folder squatting on the temporary name makes the write fail even for root.
  fs::create_directories(dir_ / "instance.txt.orvik-tmp" / "x");
  auto result = write_atomic(file, "lost?\n");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code.value(), EISDIR);
  EXPECT_EQ(read(file), "keep me\n");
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
