#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tovu_gfx/geometry/pixel_rect.h"
#include "tovu_gfx/raster/accumulator.h"

namespace tovu_gfx::raster {

// 8-bit coverage of one pixel rectangle, row by row, with a column span per row outside
// which every byte is 0. The output of every coverage builder.
class CoverageBuffer {
 public:
  // Clears what the previous use wrote and starts `rect` with all bytes 0 and empty spans.
  void reset(const PixelRect& rect);

  // Hands `produce` the row's bytes (std::span<uint8_t>); it returns the (start, end) it
  // covered, recorded as the row's span.
  template <class Producer>
  void write_row(std::size_t r, Producer&& produce) {
    spans_[r] = produce(std::span<std::uint8_t>(data_.data() + r * width_, width_));
  }

  // Marks every row fully spanned and returns the rows for builders that write whole rows.
  std::span<std::uint8_t> rows_mut();

  const PixelRect& rect() const { return rect_; }
  std::size_t width() const { return width_; }
  std::size_t height() const { return spans_.size(); }
  const std::uint8_t* row(std::size_t r) const { return data_.data() + r * width_; }
  std::uint8_t* row_mut(std::size_t r) { return data_.data() + r * width_; }
  Span span(std::size_t r) const { return spans_[r]; }
  void set_span(std::size_t r, Span s) { spans_[r] = s; }
  // Coverage of a device pixel; 0 outside the rectangle or the row's span.
  std::uint8_t at(std::int32_t x, std::int32_t y) const;
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::vector<Span> spans_;
  PixelRect rect_;
  std::size_t width_ = 0;
};

}  // namespace tovu_gfx::raster
