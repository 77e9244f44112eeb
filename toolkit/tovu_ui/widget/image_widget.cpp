/*
 * Sizes a node from an image's pixels or the caller's sides, then paints the image into whatever
 * area the layout gave it. commit() sets up the node and leaves a paint callback holding the
 * image, radius and fit; the callback passes them with the area's size to paint_image, which maps
 * a source rectangle onto a destination.
 */
#include "tovu_ui/widget/image_widget.h"

#include <algorithm>
#include <cmath>

#include "tovu_gfx/display/image_pattern.h"

namespace tovu_ui::widget {

namespace {

// The smaller of two ratios, a NaN one left out.
float smaller(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

}  // namespace

void paint_image(tovu_gfx::Canvas& canvas, const tovu_gfx::Image& image, Vec2 size, float radius,
                 ImageFit fit) {
  const float w = static_cast<float>(image.width());
  const float h = static_cast<float>(image.height());
  // Written as !(x > 0) so that a NaN size returns here too; the zero checks protect the divisions
  // below.
  if (w == 0 || h == 0 || !(size.x > 0) || !(size.y > 0)) return;
  const float sx = size.x / w;
  const float sy = size.y / h;
  const Rect node{{0, 0}, size};
  Rect destination = node;
  Rect source{{0, 0}, {w, h}};
  switch (fit) {
    case ImageFit::Contain: {
      // A 200x100 image in a 100x100 node has ratios 0.5 and 1; 0.5 wins, giving a 100x50
      // destination at y = 25.
      const float s = smaller(sx, sy);
      destination = Rect::from_xywh((size.x - w * s) / 2, (size.y - h * s) / 2, w * s, h * s);
      break;
    }
    case ImageFit::Cover: {
      // Here the larger ratio wins and the source is cropped instead: the same 200x100 image in a
      // 100x100 node keeps its middle 100 pixels, from x = 50.
      const float s = std::max(sx, sy);
      const float cw = size.x / s;
      const float ch = size.y / s;
      source = Rect::from_xywh((w - cw) / 2, (h - ch) / 2, cw, ch);
      break;
    }
    case ImageFit::Stretch:
      break;
  }
  // In a tiny node the scale can underflow to 0 and leave an empty Contain destination.
  if (!(destination.width() > 0) || !(destination.height() > 0)) return;
  tovu_gfx::Paint paint =
      tovu_gfx::Paint::image(tovu_gfx::ImagePattern::fit_rect(image, source, destination));
  if (radius > 0) {
    // Radii past half the shorter side would overlap: scale them down together.
    const float r = std::min(radius, 0x1p126f);
    // For a 100x50 destination and radius 40 the ratios are 1.25 and 0.625, so k * r is 25, half
    // the shorter side. The cap on r keeps 2 * r finite even for an infinite radius.
    const float k = std::min({destination.width() / (2 * r), destination.height() / (2 * r), 1.0f});
    canvas.fill(std::move(paint),
                tovu_gfx::Shape{tovu_core::geom::RoundedRect::make(destination, k * r)});
  } else {
    canvas.fill(std::move(paint), tovu_gfx::Shape{destination});
  }
}

Response ImageWidget::commit(ui::Ui under) {
  release_ui();
  ui::NodeBuilder b(under, attachment.resolve_id(under, "image", false));
  const std::uint32_t w = image.width();
  const std::uint32_t h = image.height();
  // Written in the builder's own style; the own style is laid over it only when it sets anything
  // (laying an empty one changes nothing).
  style::Style& base = *b.style_;
  if (!width_ && !height_) {
    base.width = layout::Size::fixed(static_cast<float>(w));
    base.height = layout::Size::fixed(static_cast<float>(h));
  } else {
    base.width = width_;
    base.height = height_;
    // Exactly one side set: a 400x200 image gets ratio 2, so a width of 100 goes with a height of
    // 50.
    if (width_.has_value() != height_.has_value() && w != 0 && h != 0) {
      base.aspect_ratio = static_cast<float>(w) / static_cast<float>(h);
    }
  }
  // Merged after the sizes above, so what the caller's style sets wins over them.
  if (!own_style.empty()) base = style::Style::merge(std::move(base), own_style);
  if (access_name) {
    b.access_->role = access::AccessRole::Image;
    b.access_->name = std::move(access_name);
  }
  b.kind_ = style::WidgetKind::Image;
  b.senses_.hover = attachment.has_tooltip();
  // Moves the image out of the widget, which is why its width and height are read first.
  b.paint_ = [image = std::move(image), radius = corner_radius_, fit = fit_](
                 ui::UiCanvas& c, Rect area, const Response&) {
    paint_image(c.canvas, image, area.size(), radius, fit);
  };
  Response response = std::move(b).show();
  attachment.show_tooltip(under, response);
  return response;
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::ImageWidget Ui::image(tovu_gfx::Image image, std::source_location loc) const {
  return widget::ImageWidget(std::move(image)).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
