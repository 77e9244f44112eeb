#include "app/play/readiness_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvik::app::play {
namespace {

using Seen = ReadinessCache::Seen;

constexpr std::int64_t kSecond = 1'000'000'000;

// A random walk over a few files whose stat moves one field at a time, the DRM answer changing
// with it or not, read a while after the change (settled) or right after it, when the file may
// change again within the same time stamps: the cache answers as the file does every time, and
// reads a settled file it has seen unchanged no more.
TEST(ReadinessCache, AnswersAsTheFileDoesWhicheverFieldOfItsStatMoved) {
  struct File {
    std::string exe;
    Seen seen;
    bool drm = false;
  };
  std::mt19937 random(4242);
  ReadinessCache cache;
  std::vector<File> files;
  for (std::uint64_t i = 0; i < 3; ++i) {
    const Seen seen{
        .device = 1, .inode = 10 + i, .size = 512, .modified_ns = kSecond, .changed_ns = kSecond};
    files.push_back({"/games/" + std::to_string(i) + "/GeometryDash.exe", seen, i == 1});
  }
  bool last_settled[3] = {false, false, false};
  for (int step = 0; step < 3000; ++step) {
    const std::size_t at = random() % files.size();
    File& f = files[at];
    const int field = static_cast<int>(random() % 7);
    switch (field) {
      case 0:
        ++f.seen.device;
        break;
      case 1:
        ++f.seen.inode;
        break;
      case 2:
        ++f.seen.size;
        break;
      case 3:
        ++f.seen.modified_ns;
        break;
      case 4:
        ++f.seen.changed_ns;
        break;
      case 5:
        break;  // unchanged
      default:
        // Rewritten within the stamps the cache saw: only a file read unsettled may be.
        if (last_settled[at]) continue;
        break;
    }
    if (field != 5) f.drm = random() % 2 == 0;
    const bool settled = random() % 4 != 0;
    const std::int64_t now = f.seen.changed_ns + (settled ? 3 * kSecond : kSecond / 2);
    int reads = 0;
    const bool answer = cache.drm_answer(f.exe, f.seen, now, [&] {
      ++reads;
      return f.drm;
    });
    ASSERT_EQ(answer, f.drm) << "step " << step << " file " << at << " field " << field;
    if (field == 5 && last_settled[at]) {
      ASSERT_EQ(reads, 0) << "step " << step << ": a settled, unchanged file was read again";
    }
    last_settled[at] = settled || (field == 5 && last_settled[at]);
  }
}

}  // namespace
}  // namespace orvik::app::play
