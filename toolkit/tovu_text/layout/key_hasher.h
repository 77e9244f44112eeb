#pragma once
// A fast hash for the keys of in-process caches whose every hit is confirmed by comparing the
// key itself: two 64-bit words folded in per wide multiplication, bytes read sixteen at a time.
// Equal inputs give equal hashes; nothing more is promised, so it is never stored.

#include <cstdint>
#include <cstring>
#include <span>

namespace tovu_text::layout {

class KeyHasher {
 public:
  void words(std::uint64_t a, std::uint64_t b) { state_ = fold(state_ ^ a, b ^ kSecond); }
  // The length first, so that no two byte strings feed the same words.
  void bytes(std::span<const std::uint8_t> b) {
    const std::uint8_t* p = b.data();
    std::size_t n = b.size();
    state_ ^= n * kMultiplier;
    for (; n > 16; p += 16, n -= 16) words(load(p), load(p + 8));
    // The last one to sixteen bytes, zero-filled; an empty string feeds its length alone.
    if (n == 0) return;
    std::uint64_t tail[2] = {0, 0};
    std::memcpy(tail, p, n);
    words(tail[0], tail[1]);
  }
  std::uint64_t finish() const {
    // Low bits pick a table slot: the final fold carries every input bit into them.
    return fold(state_, kMultiplier);
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  static constexpr std::uint64_t kSecond = 0xe7037ed1a0b428dbull;
  static std::uint64_t load(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
  }

  std::uint64_t state_ = 0x243f6a8885a308d3ull;
};

}  // namespace tovu_text::layout
