#pragma once
// A fast hash for the keys of in-process caches whose every hit is confirmed by comparing the
// key itself: whole 64-bit words folded in by a wide multiplication, bytes read eight at a
// time. Equal inputs give equal hashes; nothing more is promised, so it is never stored.

#include <cstdint>
#include <cstring>
#include <span>

namespace tovu_text::layout {

class KeyHasher {
 public:
  void word(std::uint64_t w) {
    state_ = fold(state_ ^ w, kMultiplier);
    ++words_;
  }
  // The length first, so that no two byte strings feed the same words.
  void bytes(std::span<const std::uint8_t> b) {
    word(b.size());
    const std::uint8_t* p = b.data();
    std::size_t n = b.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      word(w);
    }
    if (n > 0) {
      std::uint64_t w = 0;
      std::memcpy(&w, p, n);
      word(w);
    }
  }
  std::uint64_t finish() const {
    // The finaliser of MurmurHash3: every input bit reaches every output bit.
    std::uint64_t h = state_ ^ words_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
  }

  std::uint64_t state_ = 0x243f6a8885a308d3ull;
  std::uint64_t words_ = 0;
};

}  // namespace tovu_text::layout
