#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tovu_gfx/display/draw_cmd.h"

namespace tovu_gfx::damage {

// SipHash-1-3 with both keys 0, fed incrementally.
class SipHasher13 {
 public:
  void write(std::span<const std::uint8_t> bytes);
  void write_u64(std::uint64_t v);
  void write_f32(float v);
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v_[4] = {0x736f6d6570736575ull, 0x646f72616e646f6dull, 0x6c7967656e657261ull,
                         0x7465646279746573ull};
  std::uint64_t tail_ = 0;
  std::size_t tail_len_ = 0;
  std::size_t length_ = 0;
};

// The hash of the drawing state after a push command, from the state before it. Equal only
// between hashes of the same process.
std::uint64_t extend(std::uint64_t parent, const DrawCmd& cmd);

}  // namespace tovu_gfx::damage
