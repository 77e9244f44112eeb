#include "ui/icons.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/state_view.h"
#include "ui/theme.h"

namespace orvik::ui::icons {

namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;
using tovu_core::geom::Vec2;
using tovu_gfx::Paint;
using tovu_gfx::Path;
using tovu_gfx::PathBuilder;
using tovu_gfx::Shape;

// Grid points of the 20-unit square every icon is drawn on.
struct Point {
  float x;
  float y;
};

// Outer and inner points in turn around (10, 10.5), from the top, 36° apart clockwise.
const std::array<Point, 10>& star_points() {
  static const std::array<Point, 10> points = [] {
    std::array<Point, 10> p{};
    for (int k = 0; k < 10; ++k) {
      const double r = k % 2 == 0 ? 7.5 : 3.2;
      const double a = k * 36.0 * std::numbers::pi / 180.0;
      p[k] = {static_cast<float>(10.0 + r * std::sin(a)),
              static_cast<float>(10.5 - r * std::cos(a))};
    }
    return p;
  }();
  return points;
}

constexpr std::array<Point, 6> kPinHead{
    {{7, 3.5f}, {13, 3.5f}, {12, 8.5f}, {14.5f, 11.5f}, {5.5f, 11.5f}, {8, 8.5f}}};
constexpr std::array<Point, 5> kRestoreBack{{{7, 7}, {7, 5}, {15, 5}, {15, 13}, {13, 13}}};

// Maps grid units onto the canvas and records one command per part.
struct Pen {
  Outlines& outlines;
  tovu_gfx::Canvas& canvas;
  Paint paint;
  tovu_gfx::StrokeStyle stroke;
  float x;
  float y;
  float unit;

  Vec2 at(Point p) const { return {x + unit * p.x, y + unit * p.y}; }

  // `points` is one of the static tables: the kept outline is found by its address.
  template <std::size_t N>
  Path polyline(const std::array<Point, N>& points, bool closed) const {
    return outlines.get(key(points.data(), {}, {}, closed), [&] {
      PathBuilder b;
      b.move_to(at(points[0]).x, at(points[0]).y);
      for (std::size_t i = 1; i < N; ++i) b.line_to(at(points[i]).x, at(points[i]).y);
      if (closed) b.close();
      return b.build();
    });
  }
  Path line(Point from, Point to) const {
    return outlines.get(key(nullptr, from, to, false),
                        [&] { return Path::line(at(from), at(to)); });
  }
  Outlines::Key key(const void* points, Point from, Point to, bool closed) const {
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    return {points,
            {bits(x), bits(y), bits(unit), bits(from.x), bits(from.y), bits(to.x), bits(to.y)},
            closed};
  }
  RoundedRect square(Point min, Point max) const {
    return RoundedRect::make(Rect{at(min), at(max)}, unit);
  }

  void fill(Shape shape) const { canvas.fill(paint, std::move(shape)); }
  void draw(Shape shape) const { canvas.stroke(paint, std::move(shape), stroke); }
};

}  // namespace

void draw(Icon icon, const tovu_ui::Context& context, tovu_gfx::Canvas& canvas,
          tovu_core::color::Color color, float x, float y, float side) {
  with_outlines(context, [&](Outlines& kept) { draw(icon, kept, canvas, color, x, y, side); });
}

void draw(Icon icon, Outlines& kept, tovu_gfx::Canvas& canvas, tovu_core::color::Color color,
          float x, float y, float side) {
  const float unit = side / 20;
  tovu_gfx::StrokeStyle stroke;
  stroke.width = 1.6f * std::max(1.0f, unit);
  stroke.miter_limit = 4;
  stroke.cap = tovu_gfx::LineCap::Round;
  stroke.join = tovu_gfx::LineJoin::Round;
  const Pen pen{kept, canvas, Paint::solid(color), stroke, x, y, unit};
  auto needle = [&] { pen.draw(pen.line({10, 11.5f}, {10, 17})); };

  switch (icon) {
    case Icon::Star:
      pen.draw(pen.polyline(star_points(), true));
      break;
    case Icon::StarFilled:
      pen.fill(pen.polyline(star_points(), true));
      break;
    case Icon::More:
      for (float cx : {5.0f, 10.0f, 15.0f}) {
        pen.fill(tovu_gfx::Ellipse{pen.at({cx, 10}), {1.5f * unit, 1.5f * unit}});
      }
      break;
    case Icon::Pin:
      pen.draw(pen.polyline(kPinHead, true));
      needle();
      break;
    case Icon::PinFilled:
      pen.fill(pen.polyline(kPinHead, true));
      needle();
      break;
    case Icon::Minimize:
      pen.draw(pen.line({5, 10}, {15, 10}));
      break;
    case Icon::Maximize:
      pen.draw(pen.square({5, 5}, {15, 15}));
      break;
    case Icon::Restore:
      pen.draw(pen.square({5, 7}, {13, 15}));
      // The sheet behind shows only its top and right edges: an open line, never filled.
      pen.draw(pen.polyline(kRestoreBack, false));
      break;
    case Icon::Close:
      pen.draw(pen.line({5.5f, 5.5f}, {14.5f, 14.5f}));
      pen.draw(pen.line({14.5f, 5.5f}, {5.5f, 14.5f}));
      break;
  }
}

DrawnLeaf begin_drawn(const tovu_ui::ui::NodeBuilder& b) {
  DrawnLeaf leaf;
  float scale = 1;
  tovu_gfx::DisplayList spare;
  tovu_ui::widget::edit_state(b.ui.context, "a drawn leaf", [&](tovu_ui::widget::StateEdit s) {
    // Outside a pass the commit stops the program with its own message.
    tovu_ui::frame::FrameTree* tree = s.building();
    if (!tree) return;
    const std::size_t place = tree->nodes.size();
    // Answered as the commit answers it: the node takes the next place.
    leaf.response = s.answered(b.id, b.senses_, static_cast<tovu_ui::NodeIndex>(place));
    scale = s.scale();
    // The list this place drew into last pass, so a warm pass allocates none.
    spare = tree->take_spare_drawing(place);
  });
  leaf.canvas.restart(scale, std::move(spare));
  if (leaf.response.rect) leaf.area = Rect{{0, 0}, leaf.response.rect->size()};
  return leaf;
}

tovu_ui::Response end_drawn(tovu_ui::ui::NodeBuilder&& b, DrawnLeaf&& leaf) {
  b.content_.emplace(tovu_ui::frame::content::Drawing{std::move(leaf.canvas).finish()});
  return std::move(b).show();
}

std::shared_ptr<const tovu_ui::style::Style> button_focus(const tovu_ui::ui::Ui& ui) {
  std::shared_ptr<const tovu_ui::style::Style> look;
  tovu_ui::widget::read_state(ui.context, "icons::button_focus", [&](tovu_ui::widget::StateView s) {
    if (const tovu_ui::style::Style* button = s.widget_style(tovu_ui::style::WidgetKind::Button)) {
      look = button->focus;
    }
  });
  return look;
}

tovu_ui::Response icon_button(const tovu_ui::ui::Ui& ui, Icon icon, std::string_view name) {
  constexpr float kSide = 36;
  constexpr float kIcon = 18;
  // Set on the node in place: the canvas builder's chained calls would move its style each time.
  tovu_ui::ui::NodeBuilder b = ui.canvas().node();
  b.style_->width = tovu_ui::layout::Size::fixed(kSide);
  b.style_->height = tovu_ui::layout::Size::fixed(kSide);
  // The ring follows the hover fill's corners; at rest nothing is drawn with them.
  b.style_->corner_radii = tovu_ui::style::Sides{kIcon / 2, kIcon / 2, kIcon / 2, kIcon / 2};
  b.style_->focus = button_focus(ui);
  b.senses_ = tovu_ui::Senses{.click = true, .hover = true, .focus = true};
  // Named from the caller's text as the node is committed: no copy of it for every frame.
  b.name_view_ = name;
  return show_drawn(std::move(b),
                    [&](tovu_gfx::Canvas& canvas, Rect, const tovu_ui::Response& response) {
                      const float w = response.rect ? response.rect->width() : 0;
                      const float h = response.rect ? response.rect->height() : 0;
                      tovu_core::color::Color color = theme::palette::kTextMuted;
                      if (response.hovered) {
                        canvas.fill(Paint::solid(theme::palette::kHover),
                                    RoundedRect::make(Rect::from_xywh(0, 0, w, h), kIcon / 2));
                        color = theme::palette::kText;
                      }
                      draw(icon, ui.context, canvas, color, (w - kIcon) / 2, (h - kIcon) / 2,
                           kIcon);
                    });
}

}  // namespace orvik::ui::icons
