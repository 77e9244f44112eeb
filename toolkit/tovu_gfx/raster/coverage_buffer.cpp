#include "tovu_gfx/raster/coverage_buffer.h"

#include <algorithm>
#include <cstring>

namespace tovu_gfx::raster {

void CoverageBuffer::reset(const PixelRect& rect) {
  // Rows written over may have been left with stale bytes past the last one written.
  for (std::size_t r = 0; r < stale_.size(); ++r) clear_stale(r);
  stale_.clear();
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

void CoverageBuffer::reset_for_rows(const PixelRect& rect) {
  const auto width = static_cast<std::size_t>(rect.width());
  const std::size_t h = width == 0 ? 0 : static_cast<std::size_t>(rect.height());
  // Narrow rows are cleared whole at once, cheaper than following their spans.
  if (width != width_ || width <= BLOCK_CLEAR_MAX_WIDTH) {
    reset(rect);
    return;
  }
  // Same width: row r keeps its place, and its bytes are cleared as it is written. A row the
  // last use left stale (not written over) adds that span. When the last use wrote over every
  // row, the spans are the stale ones as they are: the lists trade places.
  const bool none_left =
      stale_.size() == spans_.size() &&
      std::all_of(stale_.begin(), stale_.end(), [](Span b) { return b.first >= b.second; });
  if (none_left) {
    stale_.swap(spans_);
  } else {
    stale_.resize(spans_.size(), Span{0, 0});
    for (std::size_t r = 0; r < spans_.size(); ++r) {
      const Span a = spans_[r], b = stale_[r];
      if (b.first >= b.second) {
        stale_[r] = a;
      } else if (a.first < a.second) {
        stale_[r] = {std::min(a.first, b.first), std::max(a.second, b.second)};
      }
    }
  }
  // Rows past the new height are cleared now.
  for (std::size_t r = h; r < stale_.size(); ++r) {
    auto [s, e] = stale_[r];
    if (s < e) std::fill(data_.begin() + r * width + s, data_.begin() + r * width + e, 0);
  }
  rect_ = rect;
  if (data_.size() < width * h) data_.resize(width * h, 0);
  stale_.resize(h, Span{0, 0});
  spans_.assign(h, Span{0, 0});
}

void CoverageBuffer::reset_for_whole_rows(const PixelRect& rect) {
  // The new rows are written whole: only the last use's bytes past them are cleared.
  const auto width = static_cast<std::size_t>(rect.width());
  const std::size_t h = width == 0 ? 0 : static_cast<std::size_t>(rect.height());
  const std::size_t old_end = width_ * spans_.size(), new_end = width * h;
  if (width_ > BLOCK_CLEAR_MAX_WIDTH) {
    // Wide rows kept their bytes within their spans (and stale runs).
    for (std::size_t r = 0; r < stale_.size(); ++r) clear_stale(r);
    stale_.clear();
    // A row that ends by new_end has nothing past it: the same shape again clears nothing.
    for (std::size_t r = std::min(new_end / width_, spans_.size()); r < spans_.size(); ++r) {
      const auto [s, e] = spans_[r];
      const std::size_t from = std::max(r * width_ + s, new_end), to = r * width_ + e;
      if (s < e && from < to) std::fill(data_.begin() + from, data_.begin() + to, 0);
    }
  } else if (old_end > new_end) {
    std::fill(data_.begin() + new_end, data_.begin() + old_end, 0);
  }
  rect_ = rect;
  width_ = width;
  if (data_.size() < new_end) data_.resize(new_end, 0);
  // Only sized: the writer sets every row's span.
  spans_.resize(h);
}

void CoverageBuffer::copy_row_over(std::size_t r, std::size_t from) {
  const Span s = spans_[from];
  if (s.first < s.second) {
    std::copy(data_.begin() + from * width_ + s.first, data_.begin() + from * width_ + s.second,
              data_.begin() + r * width_ + s.first);
  }
  spans_[r] = s;
  clear_stale(r);
}

void CoverageBuffer::copy_rows_over(std::size_t first, std::size_t end, std::size_t from) {
  const Span s = spans_[from];
  if (from + 1 == first && first < end && (s.second - s.first) * 2 >= width_ &&
      s.first < s.second) {
    // Rows mostly spanned, copied whole: the row above is 0 outside its span, so its copies
    // clear the stale bytes too, and every copy takes all the rows copied so far, doubling.
    std::uint8_t* const data = data_.data();
    const std::size_t width = width_;
    for (std::size_t done = first; done < end;) {
      const std::size_t k = std::min(done - from, end - done);
      std::memcpy(data + done * width, data + (done - k) * width, k * width);
      done += k;
    }
    const std::size_t stale_rows = std::min(end, stale_.size());
    for (std::size_t r = first; r < end; ++r) spans_[r] = s;
    for (std::size_t r = first; r < stale_rows; ++r) stale_[r] = Span{0, 0};
    return;
  }
  // The members in locals: the copies might alias them, and they were read again every row.
  std::uint8_t* const data = data_.data();
  const std::size_t width = width_;
  Span* const spans = spans_.data();
  Span* const stale = stale_.data();
  const std::size_t stale_rows = std::min(end, stale_.size());
  const std::uint8_t* src = data + from * width + s.first;
  const std::size_t n = s.first < s.second ? s.second - s.first : 0;
  for (std::size_t r = first; r < end; ++r) {
    std::uint8_t* row = data + r * width;
    if (n != 0) std::memcpy(row + s.first, src, n);
    spans[r] = s;
    if (r >= stale_rows) continue;
    // clear_stale's work with the span known.
    const auto [a, b] = stale[r];
    if (a >= b) continue;
    if (n == 0) {
      std::memset(row + a, 0, b - a);
    } else {
      if (a < s.first) std::memset(row + a, 0, std::min(b, s.first) - a);
      if (b > s.second) std::memset(row + std::max(a, s.second), 0, b - std::max(a, s.second));
    }
    stale[r] = Span{0, 0};
  }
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
