#pragma once

#include <algorithm>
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
  // At this width and below a reset clears the rows whole.
  static constexpr std::size_t BLOCK_CLEAR_MAX_WIDTH = 64;

  // Clears what the previous use wrote and starts `rect` with all bytes 0 and empty spans.
  void reset(const PixelRect& rect);

  // Hands `produce` the row's bytes (std::span<uint8_t>); it returns the (start, end) it
  // covered, recorded as the row's span.
  template <class Producer>
  void write_row(std::size_t r, Producer&& produce) {
    spans_[r] = produce(std::span<std::uint8_t>(data_.data() + r * width_, width_));
  }

  // reset for builders that write each row's span whole, one row after another with
  // write_row_over: on wide rows of the same width a row's bytes from the previous use are left
  // for its writer to overwrite, and only those the new span leaves out are cleared then.
  void reset_for_rows(const PixelRect& rect);
  // write_row for reset_for_rows: `produce(bytes, zeroed)` must write every byte of the span
  // it returns, unless `zeroed` (the row holds no earlier bytes), when it may skip 0 bytes.
  template <class Producer>
  void write_row_over(std::size_t r, Producer&& produce) {
    const bool zeroed = r >= stale_.size() || stale_[r].first >= stale_[r].second;
    spans_[r] = produce(std::span<std::uint8_t>(data_.data() + r * width_, width_), zeroed);
    clear_stale(r);
  }
  // reset for builders that write every byte of every row and set each row's span with
  // set_span: nothing of the last use need be cleared, and the spans are left to the writer.
  void reset_for_whole_rows(const PixelRect& rect);
  // write_row_over in two steps, for writers that cannot take a callable (one built for
  // another instruction set): the row's bytes and whether they are all 0, then its span.
  std::span<std::uint8_t> begin_row_over(std::size_t r, bool& zeroed) {
    zeroed = r >= stale_.size() || stale_[r].first >= stale_[r].second;
    return {data_.data() + r * width_, width_};
  }
  void end_row_over(std::size_t r, Span span) {
    spans_[r] = span;
    clear_stale(r);
  }
  // Row r as a copy of row `from`'s span, for write_row_over's rows.
  void copy_row_over(std::size_t r, std::size_t from);
  // copy_row_over for each row of [first, end), from one row above them.
  void copy_rows_over(std::size_t first, std::size_t end, std::size_t from);

  // Marks every row fully spanned and returns the rows for builders that write whole rows.
  std::span<std::uint8_t> rows_mut();

  const PixelRect& rect() const { return rect_; }
  std::size_t width() const { return width_; }
  std::size_t height() const { return spans_.size(); }
  const std::uint8_t* row(std::size_t r) const { return data_.data() + r * width_; }
  std::uint8_t* row_mut(std::size_t r) { return data_.data() + r * width_; }
  Span span(std::size_t r) const { return spans_[r]; }
  void set_span(std::size_t r, Span s) { spans_[r] = s; }
  // Every row's span, for writers setting them all.
  Span* spans_mut() { return spans_.data(); }
  // Coverage of a device pixel; 0 outside the rectangle or the row's span.
  std::uint8_t at(std::int32_t x, std::int32_t y) const;
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  // Clears the bytes of row r's stale span outside its span.
  void clear_stale(std::size_t r) {
    if (r >= stale_.size()) return;
    const auto [s, e] = stale_[r];
    if (s >= e) return;
    const auto [ns, ne] = spans_[r];
    std::uint8_t* row = data_.data() + r * width_;
    if (ns >= ne) {
      std::fill(row + s, row + e, std::uint8_t{0});
    } else {
      if (s < ns) std::fill(row + s, row + std::min(e, ns), std::uint8_t{0});
      if (e > ne) std::fill(row + std::max(s, ne), row + e, std::uint8_t{0});
    }
    stale_[r] = Span{0, 0};
  }

  std::vector<std::uint8_t> data_;
  std::vector<Span> spans_;
  // Spans of the previous use whose bytes are still in place, under reset_for_rows.
  std::vector<Span> stale_;
  PixelRect rect_;
  std::size_t width_ = 0;
};

}  // namespace tovu_gfx::raster
