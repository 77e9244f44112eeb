#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovu_platform {

// Physical pixels: minimum x, minimum y, maximum x, maximum y.
struct DamageRect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
};

struct PresentRect {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;

  friend bool operator==(const PresentRect&, const PresentRect&) = default;
};

// The pixels of one frame's target, and what they must hold before drawing.
struct Frame {
  enum class Mode : std::uint8_t { Keep = 0, CopyPrevious = 1, Clear = 2 };

  Mode mode = Mode::Clear;
  std::span<const std::uint32_t> previous;
  std::optional<std::vector<DamageRect>> damage;  // filled by the renderer
  std::span<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The buffer, first brought to what `mode` asks; later calls leave it alone.
  std::span<std::uint32_t> pixels_mut();
};

// The last presented frame: the source a damage-only frame starts from.
class PreviousFrame {
 public:
  // With `forget` the next frame clears instead. Keeps and only grows its storage.
  void remember(bool forget, std::span<const std::uint32_t> pixels, std::uint32_t width,
                std::uint32_t height);
  // Only the damaged rectangles change between frames of one size: copying those suffices.
  void remember_rects(std::span<const std::uint32_t> pixels, std::uint32_t width,
                      std::uint32_t height, std::span<const PresentRect> rects);

  // The damage-only route draws straight into the remembered frame: its storage as a buffer of
  // width × height, which still holds the last frame when the size is unchanged.
  std::span<std::uint32_t> target(std::uint32_t width, std::uint32_t height);

  // Copy previous when the size matches, else clear.
  Frame::Mode mode_for(std::uint32_t width, std::uint32_t height) const;
  std::span<const std::uint32_t> pixels() const {
    return std::span(pixels_).first(std::size_t{width_} * height_);
  }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::vector<std::uint32_t> pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// Damage in floats to whole-pixel rectangles inside the buffer; none means present it all.
std::optional<std::vector<PresentRect>> present_rects(
    const std::optional<std::vector<DamageRect>>& damage, std::uint32_t width,
    std::uint32_t height);

}  // namespace tovu_platform
