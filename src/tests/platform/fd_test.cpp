#include "platform/fd.h"

#include <fcntl.h>

#include <fstream>

#include "gtest/gtest.h"
#include "test_support/temp_dir.h"

namespace orvik::platform {
namespace {

// The size hint is only a hint: a file that grew or shrank since it was measured is read
// whole all the same, after what the string already held.
TEST(ReadAll, ReadsTheWholeFileWhateverTheHint) {
  test_support::TempDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < 200'000; ++i) bytes += std::to_string(i) + ',';
  std::ofstream(dir / "f", std::ios::binary) << bytes;
  for (const std::size_t hint : {std::size_t{0}, std::size_t{1}, bytes.size() - 1, bytes.size(),
                                 bytes.size() + 1, 3 * bytes.size()}) {
    SCOPED_TRACE(hint);
    FileDescriptor fd(::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    std::string out = "kept:";
    ASSERT_TRUE(read_all(fd.get(), out, hint));
    EXPECT_EQ(out.size(), 5 + bytes.size());
    EXPECT_TRUE(out == "kept:" + bytes);
  }
  // A descriptor that cannot be read fails with its error.
  FileDescriptor dir_fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string out;
  const auto failed = read_all(dir_fd.get(), out, 100);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), std::errc::is_a_directory);
}

}  // namespace
}  // namespace orvik::platform
