// Drives the shaper's fuzz entry with a fixed, bounded set of carried fonts whose GSUB, GPOS
// and GDEF tables are mutated, and replays the hostile inputs kept in tests/data/shape_fuzz/
// (a font name and the bytes changed in it).
#include "build_paths.h"
#include "tovu_text/fuzz/shape_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "tovu_text/collection/font_files.h"

namespace tovu_text::fuzz {
namespace {

struct Change {
  std::size_t offset;
  std::uint8_t value;
};

struct Range {
  std::size_t start, end;
};

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The byte ranges of the layout tables.
std::vector<Range> layout_ranges(const std::vector<std::uint8_t>& b) {
  std::vector<Range> out;
  std::size_t count = (b[4] << 8) | b[5];
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t rec = 12 + 16 * i;
    std::string tag(b.begin() + rec, b.begin() + rec + 4);
    if (tag != "GSUB" && tag != "GPOS" && tag != "GDEF") continue;
    std::size_t start = be32(b, rec + 8);
    out.push_back({start, std::min(b.size(), start + be32(b, rec + 12))});
  }
  return out;
}

// Shapes with the changes applied, then puts the bytes back.
void run_with(std::vector<std::uint8_t>& bytes, const std::vector<Change>& changes) {
  std::vector<Change> saved;
  for (const Change& c : changes) {
    if (c.offset >= bytes.size()) continue;
    saved.push_back({c.offset, bytes[c.offset]});
    bytes[c.offset] = c.value;
  }
  fuzz_shape(bytes);
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) bytes[it->offset] = it->value;
}

std::vector<std::uint8_t> carried(std::string_view name) {
  for (const auto& f : collection::font_files()) {
    if (f.name == name) return {f.bytes.begin(), f.bytes.end()};
  }
  return {};
}

TEST(ShapeFuzzTest, MutatedLayoutTablesOfCarriedFonts) {
  const char* fonts[] = {"Inter-Regular.ttf", "JetBrainsMono-Regular.ttf",
                         "NotoSansHebrew-Regular.ttf", "NotoSansArabic-Regular.ttf"};
  std::uint32_t seed = 1;
  for (const char* name : fonts) {
    SCOPED_TRACE(name);
    auto bytes = carried(name);
    ASSERT_FALSE(bytes.empty());
    auto ranges = layout_ranges(bytes);
    ASSERT_FALSE(ranges.empty());
    std::mt19937 rng(seed++);
    auto below = [&](std::size_t n) { return n ? rng() % n : 0; };
    for (int input = 0; input < 40; ++input) {
      std::vector<Change> changes;
      const Range r = ranges[below(ranges.size())];
      // Headers and offsets sit near the start of a table: mutate there more often.
      std::size_t span =
          below(4) == 0 ? r.end - r.start : std::min<std::size_t>(512, r.end - r.start);
      for (std::size_t n = 1 + below(6); n > 0; --n) {
        std::size_t at = r.start + below(span);
        static constexpr std::uint8_t kValues[] = {0x00, 0xFF, 0x01, 0x7F, 0x80, 0x10, 0x02};
        std::uint8_t v =
            below(2) ? kValues[below(std::size(kValues))] : static_cast<std::uint8_t>(rng());
        changes.push_back({at, v});
      }
      run_with(bytes, changes);
    }
  }
}

TEST(ShapeFuzzTest, RegressionInputs) {
  const auto dir = std::filesystem::path(ORVIK_TEST_DATA) / "shape_fuzz";
  std::size_t replayed = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".txt") continue;
    ++replayed;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path());
    std::string font;
    in >> font;
    auto bytes = carried(font);
    ASSERT_FALSE(bytes.empty());
    std::vector<Change> changes;
    std::size_t offset;
    unsigned value;
    while (in >> std::hex >> offset >> value)
      changes.push_back({offset, static_cast<std::uint8_t>(value)});
    ASSERT_FALSE(changes.empty());
    run_with(bytes, changes);
  }
  EXPECT_GE(replayed, 1u) << "no inputs in " << dir;
}

}  // namespace
}  // namespace tovu_text::fuzz
