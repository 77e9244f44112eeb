/*
 * Checks the coverage size, then freezes the bytes in a shared block under a fresh id.
 */
#include "tovu_gfx/display/mask.h"

#include <atomic>
#include <cstring>

#include "tovu_gfx/stop.h"

namespace tovu_gfx {

namespace {
std::atomic<std::uint64_t> NEXT_MASK_ID{1};
}

Mask Mask::make(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> coverage) {
  // Widened before multiplying: in 32 bits, 65536 by 65536 would wrap to 0 and accept an empty
  // vector.
  if (coverage.size() != std::uint64_t{width} * height) {
    stop_program("coverage length does not match the mask size");
  }
  auto inner = std::make_shared<MaskInner>();
  inner->coverage = std::move(coverage);
  inner->width = width;
  inner->height = height;
  inner->id = NEXT_MASK_ID.fetch_add(1, std::memory_order_relaxed);
  return Mask{std::move(inner)};
}

}  // namespace tovu_gfx
