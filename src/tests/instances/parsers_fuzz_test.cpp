// Mutated inputs for every parser of outside bytes in the game library. Each entry point must
// return a value for anything: no crash, no read past the bytes, no huge allocation.

#include <gtest/gtest.h>

#include <random>

#include "game_builds.h"
#include "gd/catalog.h"
#include "gd/macho_uuid.h"
#include "instance_name.h"
#include "instances/config.h"
#include "instances/existing_install.h"
#include "settings.h"

namespace orvik::instances {
namespace {

using namespace orvik::testing;
using test_support::TempDir;

// Starts from well-formed binaries and text, damages each copy with a few random edits in mutate,
// and hands the result to the parsers. The two helpers here drop what the parsers return, so those
// tests fail only on a crash or a sanitizer report. The install test goes through real files on
// disk and also checks that a refusal carries a message.
void fuzz_text(std::string_view text) {
  (void)InstanceConfig::from_text(text);
  (void)Settings::from_text(text);
  (void)gd::Catalog::parse(text);
  (void)InstanceName::from_str(text);
  (void)gd::GdVersion::from_str(text);
}

void fuzz_macho(std::span<const std::uint8_t> bytes) {
  if (auto slices = gd::macho_slices(bytes)) {
    for (std::uint64_t offset : *slices) {
      // The offsets come from a damaged header and may lie past the end, where subspan would be
      // undefined. Comparing as 64 bits first also keeps the cast from cutting a large offset
      // down.
      if (offset < bytes.size())
        (void)gd::slice_uuid(bytes.subspan(static_cast<std::size_t>(offset)));
    }
  }
  (void)gd::slice_uuid(bytes);
}

Bytes mutate(Bytes bytes, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 3);
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    // An earlier truncation can leave nothing, and the modulo below would then divide by zero.
    if (bytes.empty()) bytes.push_back(0);
    std::size_t at = rng() % bytes.size();
    switch (kind(rng)) {
      case 0:
        bytes[at] = static_cast<std::uint8_t>(rng());
        break;
      case 1:
        bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 2:
        // Keeps the first `at` bytes, so 0 empties the input, and an empty result is returned if
        // this was the last edit.
        bytes.resize(at);
        break;
      default: {
        // Interesting words: zero, all ones, sizes just past the end.
        static constexpr std::uint32_t kWords[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 1, 24, 4096, 65536};
        // A word that wouldn't fit is skipped: with 10 bytes, 6 is the last position written.
        if (at + 4 <= bytes.size()) put_le32(bytes, at, kWords[rng() % std::size(kWords)]);
      }
    }
  }
  return bytes;
}

std::vector<Bytes> corpus() {
  UuidBytes a = uuid_of("06795129-83C4-37DD-9A90-F41302886C58");
  UuidBytes b = uuid_of("2906A39D-2B5E-393C-ABD8-3C08F2547455");
  return {macho_slice(&a), fat_file({macho_slice(&a), macho_slice(&b)}),
          fat_file({macho_slice(&b)}, true), pe_file(1443077847)};
}

TEST(ParsersFuzz, MachOHeadersInMemory) {
  std::mt19937 rng(20240611);
  for (const Bytes& seed : corpus()) {
    for (int i = 0; i < 3000; ++i) {
      Bytes input = mutate(seed, rng);
      fuzz_macho(input);
    }
  }
}

TEST(ParsersFuzz, RecognisingMutatedExecutables) {
  TempDir dir;
  std::mt19937 rng(77);
  auto seeds = corpus();
  for (int i = 0; i < 60; ++i) {
    const Bytes& seed = seeds[rng() % seeds.size()];
    // Read from the undamaged seed, so the file name fits the format even when the edits change
    // the first byte.
    bool windows = seed[0] == 'M';
    // Otherwise an executable from an earlier round could be recognised instead.
    std::filesystem::remove_all(dir / "game");
    write_bytes(windows ? dir / "game" / "GeometryDash.exe" : mac_exe(dir / "game"),
                mutate(seed, rng));
    auto found = recognize_install(dir / "game");
    if (!found) {
      EXPECT_FALSE(found.error().message().empty());
    }
  }
}

TEST(ParsersFuzz, MutatedTextFiles) {
  std::mt19937 rng(5);
  const std::string seeds[] = {
      "version 2.2\nplatform windows\ngame-folder /a b\nsave linked\n",
      "# c\r\ndefault-instance A\nfavorite B\nnew-instance-save ask\nsteam-username x y\n",
      "2.2091 windows 73633010031412782\n2.2 macos 1\n",
      "é\u00A0\u3000名前 🎮\n",
  };
  for (const std::string& seed : seeds) {
    for (int i = 0; i < 2000; ++i) {
      Bytes input = mutate(Bytes(seed.begin(), seed.end()), rng);
      // The temporary string outlives the call, so the view stays valid.
      fuzz_text(std::string(input.begin(), input.end()));
    }
  }
}

}  // namespace
}  // namespace orvik::instances
