#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_gfx/display/image.h"
#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// How an image fills its box.
enum class ImageFit : std::uint8_t { Contain = 0, Cover = 1, Stretch = 2 };

// Draws `image` into a node of size `size` (node-local coordinates) as the fit says, its corners
// rounded by `radius`.
void paint_image(tovu_gfx::Canvas& canvas, const tovu_gfx::Image& image, Vec2 size, float radius,
                 ImageFit fit);

// A shared raster image, sized from its pixels unless told otherwise.
class ImageWidget : public BoundBuilder<ImageWidget> {
 public:
  explicit ImageWidget(tovu_gfx::Image image) : image(std::move(image)) {}
  ImageWidget(ImageWidget&&) noexcept = default;
  ImageWidget& operator=(ImageWidget&&) noexcept = default;
  ~ImageWidget() { build_if_bound(); }

  ImageWidget&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  ImageWidget&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  ImageWidget&& tooltip(std::string_view t) && {
    attachment.tooltip.emplace(t);
    return std::move(*this);
  }
  // With one side set, the other follows the image's aspect ratio.
  ImageWidget&& width(layout::Size s) && {
    width_ = s;
    return std::move(*this);
  }
  ImageWidget&& height(layout::Size s) && {
    height_ = s;
    return std::move(*this);
  }
  ImageWidget&& corner_radius(float r) && {
    corner_radius_ = r;
    return std::move(*this);
  }
  ImageWidget&& fit(ImageFit f) && {
    fit_ = f;
    return std::move(*this);
  }
  template <class F>
  ImageWidget&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response commit(ui::Ui under);

  style::Style own_style;
  std::optional<std::string> access_name;
  std::optional<layout::Size> width_;
  std::optional<layout::Size> height_;
  tovu_gfx::Image image;
  float corner_radius_ = 0;
  ImageFit fit_ = ImageFit::Contain;
};

}  // namespace tovu_ui::widget
