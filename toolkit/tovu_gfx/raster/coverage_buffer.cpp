#include "tovu_gfx/raster/coverage_buffer.h"

#include <algorithm>

namespace tovu_gfx::raster {

namespace {
constexpr std::size_t BLOCK_CLEAR_MAX_WIDTH = 64;
}

void CoverageBuffer::reset(const PixelRect& rect) {
  std::size_t stride = std::max<std::size_t>(width_, 1);
  if (width_ > BLOCK_CLEAR_MAX_WIDTH) {
    for (std::size_t r = 0; r < spans_.size(); ++r) {
      auto [s, e] = spans_[r];
      if (s < e) std::fill(data_.begin() + r * stride + s, data_.begin() + r * stride + e, 0);
    }
  } else {
    std::fill(data_.begin(), data_.begin() + width_ * spans_.size(), 0);
  }
  rect_ = rect;
  width_ = static_cast<std::size_t>(rect.width());
  std::size_t h = static_cast<std::size_t>(rect.height());
  if (width_ == 0) h = 0;
  if (data_.size() < width_ * h) data_.resize(width_ * h, 0);
  spans_.assign(h, Span{0, 0});
}

std::span<std::uint8_t> CoverageBuffer::rows_mut() {
  for (Span& s : spans_) s = {0, width_};
  return {data_.data(), width_ * spans_.size()};
}

std::uint8_t CoverageBuffer::at(std::int32_t x, std::int32_t y) const {
  if (x < rect_.x0 || x >= rect_.x1 || y < rect_.y0 || y >= rect_.y1) return 0;
  std::size_t r = static_cast<std::size_t>(std::int64_t{y} - rect_.y0);
  std::size_t c = static_cast<std::size_t>(std::int64_t{x} - rect_.x0);
  if (r >= spans_.size()) return 0;
  auto [s, e] = spans_[r];
  return c >= s && c < e ? data_[r * width_ + c] : 0;
}

}  // namespace tovu_gfx::raster
