/*
 * Checks SHA-256 digests, their hex form and the comparison that update::verify makes with an
 * expected digest. Known messages are hashed in one call and again through a net::Sha256 that
 * takes them in pieces, and both results go through net::hex to be compared as text. One test runs
 * the hashing in a child process that exits while its workers are busy.
 */
#include "net/sha256.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/child_run.h"
#include "mods/geode_install.h"
#include "update/apply.h"

namespace orvik {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// The FIPS 180-4 example messages published by NIST, with the one-million-'a' long message.
std::vector<Vector> nist_vectors() {
  // The lengths are 0, 3, 56, 112 and 1,000,000 bytes. At 56 bytes the padding and the 8-byte
  // length no longer fit in the first 64-byte block, so a second one is needed.
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, NistVectorsWholeAndInPieces) {
  for (const auto& v : nist_vectors()) {
    SCOPED_TRACE(v.message.substr(0, 20));
    EXPECT_EQ(net::hex(net::sha256(v.message)), v.digest);
    EXPECT_TRUE(update::verify(v.message, v.digest));

    // Uneven pieces across the 64-byte block boundaries give the same digest.
    net::Sha256 hasher;
    std::string_view rest = v.message;
    // The steps grow as 1, 4, 13, 40, 121, so the 56-byte message is split into 1, 4, 13 and 38.
    // For the empty message the loop never runs, and finish must work without any update before
    // it.
    for (std::size_t step = 1; !rest.empty(); step = step * 3 + 1) {
      std::size_t n = std::min(step, rest.size());
      hasher.update(rest.substr(0, n));
      rest.remove_prefix(n);
    }
    EXPECT_EQ(net::hex(hasher.finish()), v.digest);
  }
}

TEST(Sha256, FinishStartsOver) {
  net::Sha256 hasher;
  hasher.update("stale");
  (void)hasher.finish();
  // The digest must be that of "abc" alone; bytes left over from the first message would change
  // it.
  hasher.update("abc");
  EXPECT_EQ(net::hex(hasher.finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Workers may still be hashing (or in a transfer) when the launcher returns from main; the
// process must end cleanly all the same, not crash in the crypto library's teardown.
TEST(Sha256, TheProcessExitsWhileWorkersStillHash) {
  // Whether a worker is hashing at the moment of exit is a matter of timing, so the run is
  // repeated.
  for (int round = 0; round < 5; ++round) {
    const int status =
        testing::exit_status_while_workers_run(4, 400, [] { (void)net::sha256("abc"); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << round << ", status " << status;
  }
}

TEST(Hex, LowerCaseZeroPaddedInByteOrder) {
  EXPECT_EQ(net::hex(std::string_view("\x00\x0f\xa0", 3)), "000fa0");
  EXPECT_EQ(net::hex(std::string_view()), "");
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  const std::string text = net::hex(all);
  ASSERT_EQ(text.size(), 512u);
  // Each byte takes two digits, so the text from position 508 on holds the last two bytes, 254 and
  // 255.
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(508), "feff");
}

TEST(Verify, ComparesTheExactText) {
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = abc;
  // The cast to unsigned char comes first because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string expected;
    bool passes;
  };
  // The last case is a well-formed digest, but of the empty message. The one cut to 63 digits
  // shows that a matching beginning is not enough.
  const Case cases[] = {
      {abc, true},
      {upper, false},  // never lower-cased here
      {abc.substr(0, 63), false},
      {abc + "\n", false},  // nor trimmed
      {" " + abc, false},
      {"", false},
      {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update::verify("abc", c.expected), c.passes) << c.expected;
  }
}

}  // namespace
}  // namespace orvik
