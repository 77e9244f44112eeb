#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tovu_text/layout/line.h"
#include "tovu_text/layout/positioned_run.h"
#include "tovu_text/layout/text_boundaries.h"

namespace tovu_text::layout {

struct LayoutData {
  std::vector<Line> lines;
  std::vector<PositionedRun> runs;  // line after line
  TextBoundaries boundaries;
  float width = 0;   // the largest right edge of any line
  float height = 0;  // the bottom of the last line
  std::size_t text_len = 0;
  bool rtl = false;
  bool truncated = false;
};

// A finished layout, shared and never changed.
class TextLayout {
 public:
  static TextLayout create(std::vector<Line> lines, std::vector<PositionedRun> runs,
                           TextBoundaries boundaries, std::size_t text_len, bool rtl,
                           bool truncated);

  const LayoutData& data() const { return *data_; }
  float width() const { return data_->width; }
  float height() const { return data_->height; }
  const std::vector<Line>& lines() const { return data_->lines; }
  const std::vector<PositionedRun>& runs() const { return data_->runs; }
  const TextBoundaries& boundaries() const { return data_->boundaries; }
  std::size_t text_len() const { return data_->text_len; }
  bool rtl() const { return data_->rtl; }
  bool truncated() const { return data_->truncated; }

 private:
  explicit TextLayout(std::shared_ptr<const LayoutData> data) : data_(std::move(data)) {}
  std::shared_ptr<const LayoutData> data_;
};

}  // namespace tovu_text::layout
