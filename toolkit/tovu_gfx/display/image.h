#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "tovu_gfx/display/pixmap.h"

namespace tovu_gfx {

struct ImageInner {
  Pixmap pixmap;
  std::uint64_t id = 0;
};

// A shared, immutable image. The process-unique id (from 1) stands for its content in
// equality and caches.
struct Image {
  std::shared_ptr<const ImageInner> inner;

  static Image from_pixmap(Pixmap pixmap);
  // From straight RGBA bytes; stops the program unless there are width·height·4 of them.
  static Image from_rgba8(std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> rgba);

  std::uint64_t id() const { return inner->id; }
  const Pixmap& pixmap() const { return inner->pixmap; }
  std::uint32_t width() const { return inner->pixmap.width; }
  std::uint32_t height() const { return inner->pixmap.height; }
};

}  // namespace tovu_gfx
