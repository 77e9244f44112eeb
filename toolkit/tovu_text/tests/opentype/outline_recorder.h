/*
 * Records the drawing calls of a glyph outline as a flat list of segments, so that a test can
 * check an outline as one line of text. Calls arrive either straight from an outline reader,
 * through the sink interface, or from a finished path, which replay feeds through the same
 * methods. Both routes therefore give comparable lists. Segments add up across calls, so a second
 * outline needs a fresh recorder.
 */
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "tovu_gfx/path/path.h"
#include "tovu_text/opentype/glyf.h"

namespace tovu_text::opentype::testing {

// One drawing call, as received by a sink.
struct Segment {
  char kind;  // 'M' move, 'L' line, 'Q' quad, 'Z' close
  float cx = 0, cy = 0, x = 0, y = 0;

  // A cubic takes the default branch and reads "C 0 0", since replay stores no points for it.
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

  // Replays a path; a cubic, which glyph outlines never hold, is recorded as kind 'C'.
  void replay(const tovu_gfx::Path& path) {
    auto it = path.segments();
    while (auto seg = it.next()) {
      if (auto* m = std::get_if<tovu_gfx::MoveTo>(&*seg)) {
        move_to(m->p.x, m->p.y);
      } else if (auto* l = std::get_if<tovu_gfx::LineTo>(&*seg)) {
        line_to(l->p.x, l->p.y);
      } else if (auto* q = std::get_if<tovu_gfx::QuadTo>(&*seg)) {
        quad_to(q->c.x, q->c.y, q->p.x, q->p.y);
      } else if (std::holds_alternative<tovu_gfx::Close>(*seg)) {
        close();
      } else {
        segments.push_back({'C'});
      }
    }
  }

  // A move, a line and a close read "M 0 0 L 10 0 Z"; no calls give an empty string.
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
