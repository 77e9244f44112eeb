#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "tovu_text/opentype/glyf.h"

namespace tovu_text::opentype::testing {

// One drawing call, as received by a sink.
struct Segment {
  char kind;  // 'M' move, 'L' line, 'Q' quad, 'Z' close
  float cx = 0, cy = 0, x = 0, y = 0;

  std::string to_string() const {
    switch (kind) {
      case 'Q':
        return fmt::format("Q {} {} {} {}", cx, cy, x, y);
      case 'Z':
        return "Z";
      default:
        return fmt::format("{} {} {}", kind, x, y);
    }
  }
};

struct OutlineRecorder : OutlineSink {
  std::vector<Segment> segments;

  void move_to(float x, float y) override { segments.push_back({'M', 0, 0, x, y}); }
  void line_to(float x, float y) override { segments.push_back({'L', 0, 0, x, y}); }
  void quad_to(float cx, float cy, float x, float y) override {
    segments.push_back({'Q', cx, cy, x, y});
  }
  void close() override { segments.push_back({'Z'}); }

  std::string text() const {
    std::string s;
    for (const Segment& seg : segments) {
      if (!s.empty()) s += ' ';
      s += seg.to_string();
    }
    return s;
  }
};

}  // namespace tovu_text::opentype::testing
