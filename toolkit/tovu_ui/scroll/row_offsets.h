#pragma once

#include <cstdint>

namespace tovu_ui::scroll {

// Where the rows of a virtual list start, including rows it has never built.
class RowOffsets {
 public:
  virtual ~RowOffsets() = default;
  virtual std::uint64_t count() const = 0;
  virtual float gap() const = 0;
  virtual float height_of(std::uint64_t row) const = 0;
  virtual bool is_known(std::uint64_t row) const = 0;
  // The row's top; for row == count, the end of the last row plus one gap.
  virtual float offset_of(std::uint64_t row) const = 0;
  // The row holding the offset: 0 before the first, the last one past the end.
  virtual std::uint64_t row_at(float offset) const = 0;
};

// Rows of one height.
class FixedRows final : public RowOffsets {
 public:
  FixedRows(std::uint64_t count, float height, float gap)
      : count_(count), height_(height), gap_(gap) {}

  std::uint64_t count() const override { return count_; }
  float gap() const override { return gap_; }
  float height_of(std::uint64_t) const override { return height_; }
  bool is_known(std::uint64_t) const override { return true; }
  float offset_of(std::uint64_t row) const override;
  std::uint64_t row_at(float offset) const override;

 private:
  std::uint64_t count_;
  float height_;
  float gap_;
};

}  // namespace tovu_ui::scroll
