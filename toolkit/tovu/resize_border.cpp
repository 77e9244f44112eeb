/*
 * Maps pointer positions to resize directions: event() tracks the pointer and window size and
 * answers primary presses, while cursor() looks up the last known position through the same
 * zone().
 */
#include "tovu/resize_border.h"

namespace tovu {

namespace input = tovu_core::input;

namespace {

enum Dir : std::uint8_t { N = 0, S = 1, E = 2, W = 3, NE = 4, NW = 5, SE = 6, SW = 7, None = 255 };

}  // namespace

std::uint8_t ResizeBorder::zone(Vec2 p) const {
  float b = width, w = window_size.x, h = window_size.y;
  // The negated comparisons also turn away NaN, in the width or the point.
  if (maximized || !(b > 0) || !(p.x >= 0 && p.y >= 0 && p.x < w && p.y < h)) return None;
  float c = 2 * b;  // corners reach further along the edges
  // With a width of 6 in a 480-wide window, (10, 2) is NW, (100, 2) is N and (468, 2) is NE.
  if (p.y < b) return p.x < c ? NW : p.x >= w - c ? NE : N;
  if (p.y >= h - b) return p.x < c ? SW : p.x >= w - c ? SE : S;
  if (p.x < b) return p.y < c ? NW : p.y >= h - c ? SW : W;
  if (p.x >= w - b) return p.y < c ? NE : p.y >= h - c ? SE : E;
  return None;
}

std::uint8_t ResizeBorder::event(const input::Event& e) {
  if (const auto* m = std::get_if<input::PointerMoved>(&e)) {
    has_pointer = true;
    pointer = m->position;
  } else if (const auto* p = std::get_if<input::PointerPressed>(&e)) {
    // Other buttons return before the stored pointer is touched.
    if (p->button != input::PointerButton::primary()) return None;
    has_pointer = true;
    pointer = p->position;
    return zone(pointer);
  } else if (std::holds_alternative<input::PointerLeft>(e)) {
    has_pointer = false;
  } else if (const auto* r = std::get_if<input::Resized>(&e)) {
    window_size = r->size;
  }
  return None;
}

std::optional<tovu_ui::CursorShape> ResizeBorder::cursor() const {
  // Once the pointer has left, its old position must not keep a resize cursor showing.
  if (!has_pointer) return std::nullopt;
  using tovu_ui::CursorShape;
  switch (zone(pointer)) {
    case N:
    case S:
      return CursorShape::ResizeNs;
    case E:
    case W:
      return CursorShape::ResizeEw;
    case NW:
    case SE:
      return CursorShape::ResizeNwse;
    case NE:
    case SW:
      return CursorShape::ResizeNesw;
    default:
      return std::nullopt;
  }
}

}  // namespace tovu
