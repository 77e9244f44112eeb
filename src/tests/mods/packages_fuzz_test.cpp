// Mutated installer packages and cpio archives through their readers: every input must give a
// value, never a crash, a read past the bytes or an unbounded allocation. Mutations are made at
// three depths so that each reader sees inputs that get past the layers around it: the whole
// package, its table of contents, and the cpio archive inside the Payload.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "build_paths.h"
#include "mods/geode_mac.h"
#include "package_writer.h"

namespace orvik::mods {
namespace {

using namespace orvik::testing;

const std::filesystem::path kRegressions =
    std::filesystem::path(ORVIK_TEST_DATA) / "mods" / "fuzz-regressions";

void check_files(const std::vector<PayloadFile>& files, std::uint64_t budget) {
  std::uint64_t total = 0;
  for (const PayloadFile& f : files) {
    EXPECT_FALSE(f.name.starts_with("./"));
    total += f.bytes.size();
  }
  EXPECT_LE(total, budget);
}

// One input through both readers. A small payload cap keeps inflated bombs cheap.
void fuzz_packages(std::string_view input) {
  if (const char* save = std::getenv("ORVIK_FUZZ_SAVE")) {
    std::ofstream(save, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  // An exactly sized copy, so a read one past the end is a read past the allocation.
  const std::string exact(input);
  if (auto files = cpio_files(exact)) check_files(*files, exact.size());
  constexpr std::uint64_t kCap = 1 << 20;
  if (auto files = pkg_payload(exact, kCap)) {
    check_files(*files, kCap);
  } else {
    EXPECT_TRUE(std::holds_alternative<GeodeError::Unpack>(files.error().kind));
  }
  (void)payload_location(exact);
}

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : rng_(seed) {}

  void mutate(std::string& s) {
    static const std::string_view kTokens[] = {"070707",
                                               "TRAILER!!!",
                                               "./",
                                               "resources/",
                                               "<name>Payload</name>",
                                               "<file",
                                               "</file>",
                                               "<offset>",
                                               "<length>",
                                               "+",
                                               "-",
                                               " ",
                                               "7",
                                               "8",
                                               std::string_view("\0", 1),
                                               "\xff",
                                               "18446744073709551615",
                                               "77777777777"};
    switch (below(6)) {
      case 0:
        if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
      case 2: {
        const std::string_view token = kTokens[below(std::size(kTokens))];
        if (!s.empty() && below(2) == 0) {
          const std::size_t at = below(s.size());
          s.replace(at, std::min(token.size(), s.size() - at), token);
        } else {
          s.insert(below(s.size() + 1), token);
        }
        break;
      }
      case 3:
        if (!s.empty()) {
          const std::size_t at = below(s.size());
          s.erase(at, 1 + below(std::min<std::size_t>(s.size() - at, 64)));
        }
        break;
      case 4:
        s.resize(below(s.size() + 1));
        break;
      case 5:
        if (!s.empty() && s.size() < 65536) {
          const std::size_t at = below(s.size());
          s.insert(below(s.size() + 1),
                   s.substr(at, 1 + below(std::min<std::size_t>(s.size() - at, 128))));
        }
        break;
    }
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

 private:
  std::mt19937 rng_;
};

std::vector<CpioEntry> seed_entries() {
  auto entries = loader_entries();
  entries.push_back({"./resources/a.png", "png"});
  entries.push_back({"./resources", "", 040755});
  entries.push_back({"./link", "Geode.dylib", 0120777});
  return entries;
}

// Hostile archives and packages kept as files, one per fault they stand for.
TEST(PackagesFuzz, RegressionInputs) {
  std::size_t replayed = 0;
  for (const auto& e : std::filesystem::directory_iterator(kRegressions)) {
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    fuzz_packages(bytes);
    // The same bytes as a package's Payload.
    const std::string gz = gzip_member(stored_deflate(bytes));
    fuzz_packages(xar(installer_toc("5", std::to_string(gz.size())), "<pkg>" + gz));
    ++replayed;
  }
  EXPECT_GE(replayed, 1u) << "no inputs in " << kRegressions;
}

TEST(PackagesFuzz, MutatedCpioArchives) {
  const std::string seed = cpio_odc(seed_entries());
  Mutator m(1);
  for (int i = 0; i < 3000; ++i) {
    std::string input = seed;
    for (std::size_t r = 0, n = 1 + m.below(6); r < n; ++r) m.mutate(input);
    SCOPED_TRACE(::testing::Message() << "input " << i);
    fuzz_packages(input);
    // The same archive as a package's Payload, so pkg_payload reaches the cpio reader too.
    const std::string gz = gzip_member(stored_deflate(input));
    fuzz_packages(xar(installer_toc("5", std::to_string(gz.size())), "<pkg>" + gz));
    if (HasFailure()) return;
  }
}

TEST(PackagesFuzz, MutatedTablesOfContents) {
  const std::string gz = gzip(cpio_odc(seed_entries()));
  const std::string toc = installer_toc("5", std::to_string(gz.size()));
  Mutator m(2);
  for (int i = 0; i < 3000; ++i) {
    std::string input = toc;
    for (std::size_t r = 0, n = 1 + m.below(4); r < n; ++r) m.mutate(input);
    SCOPED_TRACE(::testing::Message() << "input " << i);
    fuzz_packages(xar(input, "<pkg>" + gz));
    if (HasFailure()) return;
  }
}

TEST(PackagesFuzz, MutatedPackages) {
  const std::string seed = installer(seed_entries());
  Mutator m(3);
  for (int i = 0; i < 3000; ++i) {
    std::string input = seed;
    for (std::size_t r = 0, n = 1 + m.below(6); r < n; ++r) m.mutate(input);
    SCOPED_TRACE(::testing::Message() << "input " << i);
    fuzz_packages(input);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace orvik::mods
