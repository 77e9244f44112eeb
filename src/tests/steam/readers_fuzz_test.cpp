// Fuzzing of the readers of Steam's files. fuzz_steam_readers is a libFuzzer-style entry point;
// the tests below drive it with a fixed, seeded set of mutations of a small corpus so that it
// runs deterministically in every build, sanitizers included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "build_paths.h"
#include "format/text.h"
#include "launch/steam_drm.h"
#include "steam/compat_tools.h"
#include "steam/key_values.h"
#include "steam/shortcuts.h"

namespace orvik::steam {

// One input through every reader, checking what must hold for any input.
int fuzz_steam_readers(const std::uint8_t* data, std::size_t size) {
  // The view aliases the caller's buffer without a copy, which is what lets the address checks
  // below tell a slice of the input from anything else.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // An empty part that begins exactly at the end of the input still counts as inside, so a reader
  // may return an empty rest after its last byte.
  auto inside = [&](std::string_view part) {
    return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
  };

  // The rest must be strictly shorter than the input, so a caller that keeps reading from the rest
  // moves forward each time and comes to an end.
  if (auto q = quoted(text)) {
    EXPECT_TRUE(inside(q->rest));
    EXPECT_LT(q->rest.size(), text.size());
  }
  Lines lines(text);
  std::string_view line;
  std::size_t line_count = 0;
  // Kept as an owned string and taken from the first line that parses as a key and value, to be
  // looked up again once the loop is done.
  std::optional<std::string> first_key;
  while (lines.next(line)) {
    ++line_count;
    EXPECT_TRUE(inside(line));
    auto kv = key_value(line);
    if (kv && !first_key) first_key = kv->key;
  }
  // Each line break adds at most one line: "a\nb" has three bytes and two lines, and an input of n
  // line breaks has at most n + 1.
  EXPECT_LE(line_count, size + 1);
  if (first_key) {
    // Ties the two ways of reading together: a key that key_value finds on some line must also be
    // found by steam_value over the whole text.
    EXPECT_TRUE(steam_value(text, *first_key));
  }
  for (std::string_view key : {"path", "installdir", "name", "require_tool_appid"}) {
    (void)steam_value(text, key);
  }
  // The empty key is asked for too. A missing block is a fine answer, but one that is found must
  // be a slice of the input.
  for (std::string_view key : {"CompatToolMapping", "322170", "k", ""}) {
    if (auto b = block(text, key)) {
      EXPECT_TRUE(inside(*b));
    }
  }
  // Fixed keys seldom occur in mutated text, so a key the input does hold gives the block search a
  // better chance of a match.
  if (first_key) {
    if (auto b = block(text, *first_key)) {
      EXPECT_TRUE(inside(*b));
    }
  }

  // Must hold even when the input has invalid bytes or stacked quotes: the program path comes out
  // as UTF-8 with no quote left at either end.
  for (const SteamShortcut& s : parse_shortcuts(text)) {
    EXPECT_TRUE(format::is_utf8(s.exe));
    EXPECT_FALSE(s.exe.starts_with('"') || s.exe.ends_with('"'));
  }

  const std::span<const unsigned char> bytes(data, size);
  (void)launch::has_steam_drm_header(bytes.first(std::min<std::size_t>(size, 4096)));
  // The input picks its own arguments: eight bytes, high byte first, are the offset and the next
  // two the count. Bytes 00 00 00 00 00 00 01 00 00 03 give offset 256 and count 3. Offsets far
  // past the end come up this way as well.
  if (size >= 10) {
    std::uint64_t offset = 0;
    for (int i = 0; i < 8; ++i) offset = (offset << 8) | data[i];
    auto count = static_cast<std::uint16_t>(data[8] << 8 | data[9]);
    // Either no answer or exactly the number of names asked for; a shortened list would break
    // this.
    if (auto names = launch::section_names(bytes, offset, count)) {
      EXPECT_EQ(names->size(), count);
    }
  }
  // The result carries no verdict: broken rules are reported through the gtest expectations above.
  return 0;
}

namespace {

// A folder that can't be opened gives an empty list, not an error, so a caller that needs inputs
// has to check for that itself.
std::vector<std::string> read_folder(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting keeps each corpus index on the same file from run to
  // run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
  }
  return out;
}

const std::filesystem::path kData = std::filesystem::path(ORVIK_TEST_DATA) / "steam";

// An exactly sized copy, so that a read one past the end is a read past the allocation.
// With ORVIK_FUZZ_SAVE set, each input is first written to that file: after a sanitizer stop
// it holds the input to keep under fuzz-regressions/.
int run(std::string_view input) {
  if (const char* save = std::getenv("ORVIK_FUZZ_SAVE")) {
    // The stream is a temporary, closed at the end of this statement, so the bytes have been
    // handed over before a reader can bring the process down. Truncation leaves only the latest
    // input in the file.
    std::ofstream(save, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  std::vector<std::uint8_t> exact(input.begin(), input.end());
  return fuzz_steam_readers(exact.data(), exact.size());
}

// Small, structure-aware mutations: bytes the readers care about are favoured.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : rng_(seed) {}

  // Applies one of eight edits to s in place. The corpus must not be empty, since the splice picks
  // an entry from it without a check.
  void mutate(std::string& s, const std::vector<std::string>& corpus) {
    // Tokens that hold a NUL carry an explicit length, because a plain literal would be cut at it:
    // type byte, "exe" and NUL make 5. The literals are split after the hex escape, which would
    // otherwise take the following 'e' or 'a' as another digit.
    static const std::string_view kTokens[] = {"\"",
                                               "\\",
                                               "{",
                                               "}",
                                               "//",
                                               "\n",
                                               "\r\n",
                                               " ",
                                               "\t",
                                               "\xE3\x80\x80",
                                               "\xFF",
                                               "\"path\"",
                                               "\"CompatToolMapping\"",
                                               "\"322170\"",
                                               std::string_view("\0", 1),
                                               "\x01",
                                               "\x02",
                                               "\x08",
                                               std::string_view("\x01"
                                                                "exe\0",
                                                                5),
                                               std::string_view("\x02"
                                                                "appid\0",
                                                                7),
                                               ".bind",
                                               "PE",
                                               "MZ"};
    switch (below(8)) {
      case 0:
        // Flips a single bit.
        if (!s.empty()) s[pos(s)] ^= static_cast<char>(1u << below(8));
        break;
      case 1:
        if (!s.empty()) s[pos(s)] = static_cast<char>(below(256));
        break;
      case 2:
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(below(s.size() + 1)),
                 static_cast<char>(below(256)));
        break;
      case 3:
        if (!s.empty()) {
          std::size_t at = pos(s);
          // Removes 1 to 64 bytes and never reaches past the end: at the last byte the draw is
          // below(1), which is 0, so one byte goes.
          s.erase(at, 1 + below(std::min<std::size_t>(s.size() - at, 64)));
        }
        break;
      case 4: {
        std::string_view token = kTokens[below(std::size(kTokens))];
        s.insert(below(s.size() + 1), token);
        break;
      }
      case 5:
        if (!s.empty() && s.size() < kMaxSize) {
          std::size_t at = pos(s);
          // The piece is copied out first, as the insert shifts the bytes it came from.
          std::string piece = s.substr(at, 1 + below(std::min<std::size_t>(s.size() - at, 256)));
          s.insert(below(s.size() + 1), piece);
        }
        break;
      case 6:
        // Cuts the tail off; the new length runs from 0 to the present size, so the string may
        // also become empty or stay whole.
        s.resize(below(s.size() + 1));
        break;
      case 7: {
        const std::string& other = corpus[below(corpus.size())];
        std::size_t cut = below(s.size() + 1);
        // Joins a head of this input to a tail of another; either part may be empty.
        s = s.substr(0, cut) + other.substr(below(other.size() + 1));
        break;
      }
    }
    // The inserting and splicing cases can overshoot, so the limit is put back after every edit.
    if (s.size() > kMaxSize) s.resize(kMaxSize);
  }

 private:
  static constexpr std::size_t kMaxSize = 16384;

  // std::mt19937's output is fixed by the standard; distributions are not, so none are used.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  // Only a valid index when s isn't empty; the callers test for that first.
  std::size_t pos(const std::string& s) { return below(s.size()); }

  std::mt19937 rng_;
};

TEST(SteamReadersFuzz, SeededMutationsOfTheCorpus) {
  const auto corpus = read_folder(kData / "fuzz-corpus");
  // The loop below takes i modulo the corpus size, which must not be zero.
  ASSERT_FALSE(corpus.empty());
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    // One generator runs through all 4000 inputs of a seed, so an input depends on the draws
    // before it and can't be rebuilt from its index alone.
    Mutator mutator(seed);
    for (std::size_t i = 0; i < 4000; ++i) {
      std::string input = corpus[i % corpus.size()];
      // From 1 to 8 edits stacked on one corpus entry: i = 0 gets one, i = 7 eight, i = 8 one
      // again.
      const std::size_t rounds = 1 + i % 8;
      for (std::size_t r = 0; r < rounds; ++r) mutator.mutate(input, corpus);
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " input " << i);
      run(input);
      // Stops at the first failing input, so the log isn't flooded by later ones.
      if (HasFailure()) return;
    }
  }
}

// Passes with nothing to run while the folder is empty or absent.
TEST(SteamReadersFuzz, KeptRegressions) {
  for (const std::string& input : read_folder(kData / "fuzz-regressions")) run(input);
}

TEST(SteamReadersFuzz, HostileShapes) {
  // Far longer than the mutator's inputs: a reader that recursed for each brace or map could run
  // out of stack, and one that rescanned the rest at each byte would crawl.
  const std::string shapes[] = {
      std::string(200000, '{') + "\"k\"",
      "\"k\" " + std::string(200000, '{'),
      "\"k\"{" + std::string(100000, '{') + std::string(100000, '}'),
      std::string(200000, '"'),
      std::string(200000, '\\'),
      "\"path\" \"" + std::string(500000, 'x'),
      std::string(100000, '\0'),
      std::string(100000, '\x08'),
      [] {
        std::string s;
        // Each three bytes open a map named "m", so this nests 50000 maps and closes none.
        for (int i = 0; i < 50000; ++i) s += std::string("\0m\0", 3);
        return s;
      }(),
  };
  for (const std::string& s : shapes) run(s);
  // The block ends at the brace matching its own, not at the first closing one: the 100000 opening
  // and 100000 closing braces inside are its content.
  EXPECT_EQ(
      block("\"k\"{" + std::string(100000, '{') + std::string(100000, '}') + "}", "k")->size(),
      200000u);
}

}  // namespace
}  // namespace orvik::steam
