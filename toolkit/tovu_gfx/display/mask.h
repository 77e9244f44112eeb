#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tovu_gfx/path/path.h"

namespace tovu_gfx {

struct MaskInner {
  std::vector<std::uint8_t> coverage;  // one byte per pixel, rows top first; 255 = full
  std::uint64_t id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A shared, immutable 8-bit coverage mask (glyphs) with a process-unique id from 1.
struct Mask {
  std::shared_ptr<const MaskInner> inner;

  // Stops the program unless there are width·height bytes.
  static Mask make(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> coverage);

  std::uint64_t id() const { return inner->id; }
  std::uint32_t width() const { return inner->width; }
  std::uint32_t height() const { return inner->height; }
  const std::vector<std::uint8_t>& coverage() const { return inner->coverage; }
};

// A mask and where its top-left pixel lies in device pixels.
struct PathMask {
  Mask mask;
  Vec2 origin;
};

// Paths whose device bounds exceed this many pixels (a 2048-pixel square) give an empty mask
// instead of a huge one.
inline constexpr double MAX_MASK_PIXELS = double(1 << 22);

}  // namespace tovu_gfx
