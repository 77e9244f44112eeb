/*
 * Prepares a frame's pixel buffer, keeps a copy of the last frame, and turns float damage into
 * whole-pixel rectangles. mode_for decides whether a new frame may start from the remembered
 * pixels, and pixels_mut carries that out on first use. Afterwards remember or remember_rects
 * stores the result, so the next frame of the same size can redraw only its damage.
 */
#include "tovu_platform/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovu_platform {

std::span<std::uint32_t> Frame::pixels_mut() {
  switch (mode) {
    case Mode::Clear:
      std::fill(pixels.begin(), pixels.end(), 0u);
      break;
    case Mode::CopyPrevious:
      if (previous.size() == pixels.size()) {
        std::memcpy(pixels.data(), previous.data(), pixels.size_bytes());
      } else {
        // Pixels of another size do not line up, so the frame starts from zero.
        std::fill(pixels.begin(), pixels.end(), 0u);
      }
      break;
    case Mode::Keep:
      break;
  }
  mode = Mode::Keep;
  return pixels;
}

void PreviousFrame::remember(bool forget, std::span<const std::uint32_t> pixels,
                             std::uint32_t width, std::uint32_t height) {
  if (forget) {
    // A zero size is the forgotten state: mode_for then answers Clear and pixels() is empty, while
    // the storage stays for reuse.
    width_ = height_ = 0;
    return;
  }
  if (pixels_.size() < pixels.size()) pixels_.resize(pixels.size());
  std::copy(pixels.begin(), pixels.end(), pixels_.begin());
  width_ = width;
  height_ = height;
}

void PreviousFrame::remember_rects(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                   std::uint32_t height, std::span<const PresentRect> rects) {
  // After a forget or a size change there is no base to patch, so everything is copied.
  if (width != width_ || height != height_) {
    remember(false, pixels, width, height);
    return;
  }
  for (const PresentRect& r : rects) {
    for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
      std::size_t at = std::size_t{y} * width + r.x;
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), r.width,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

std::span<std::uint32_t> PreviousFrame::target(std::uint32_t width, std::uint32_t height) {
  const std::size_t count = std::size_t{width} * height;
  // Growing may move the storage, which invalidates spans handed out earlier.
  if (pixels_.size() < count) pixels_.resize(count);
  width_ = width;
  height_ = height;
  return std::span(pixels_).first(count);
}

Frame::Mode PreviousFrame::mode_for(std::uint32_t width, std::uint32_t height) const {
  return width == width_ && height == height_ && width_ != 0 ? Frame::Mode::CopyPrevious
                                                             : Frame::Mode::Clear;
}

namespace {

// Clamped into [0, limit] before the conversion: a negative float made unsigned is undefined.
std::uint32_t clamp_to(float v, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
}

}  // namespace

std::optional<std::vector<PresentRect>> present_rects(
    const std::optional<std::vector<DamageRect>>& damage, std::uint32_t width,
    std::uint32_t height) {
  if (!damage) return std::nullopt;
  // One non-finite coordinate discards the whole list, since skipping that rectangle could leave
  // changed pixels unpresented.
  for (const DamageRect& r : *damage) {
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) ||
        !std::isfinite(r.y1)) {
      return std::nullopt;
    }
  }
  std::vector<PresentRect> out;
  out.reserve(damage->size());
  for (const DamageRect& r : *damage) {
    // Rounds outward so partly covered pixels count: at width 8, x from -3.5 to 10.1 becomes -4 to
    // 11, then 0 to 8.
    std::uint32_t x0 = clamp_to(std::floor(r.x0), width);
    std::uint32_t x1 = clamp_to(std::ceil(r.x1), width);
    std::uint32_t y0 = clamp_to(std::floor(r.y0), height);
    std::uint32_t y1 = clamp_to(std::ceil(r.y1), height);
    if (x1 <= x0 || y1 <= y0) continue;
    out.push_back({x1 - x0, y1 - y0, x0, y0});
  }
  return out;
}

}  // namespace tovu_platform
