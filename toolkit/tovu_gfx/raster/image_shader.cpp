/*
 * Borrows an image's pixels for sampling and turns a column and row, even negative ones, into a
 * wrapped pixel with float components.
 */
#include "tovu_gfx/raster/image_shader.h"

namespace tovu_gfx::raster {

ImageShader::ImageShader(const Image& source)
    : image(source.inner),
      pixels(source.pixmap().pixels.data()),
      width(source.width()),
      height(source.height()) {}

std::array<float, 4> ImageShader::texel(SpreadMode spread, std::int64_t column,
                                        std::int64_t row) const {
  // wrap_index divides by the size under Repeat and Reflect, so PaintShader::make turns away
  // zero-sized images first.
  std::uint32_t x = wrap_index(column, width, spread);
  std::uint32_t y = wrap_index(row, height, spread);
  std::uint32_t p = pixels[std::size_t{y} * width + x];
  return {static_cast<float>((p >> 16) & 0xFF) / 255.0f,
          static_cast<float>((p >> 8) & 0xFF) / 255.0f, static_cast<float>(p & 0xFF) / 255.0f,
          static_cast<float>(p >> 24) / 255.0f};
}

}  // namespace tovu_gfx::raster
