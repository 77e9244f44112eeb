#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tovu_gfx::testing {

// Pixels as stored in golden PNGs: the renderer's 0xAARRGGBB words, bytes written as they lie
// in memory (B, G, R, A), so that a file round-trips exactly.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

inline std::optional<Image> read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_BGRA;
  Image out{png.width, png.height, std::vector<std::uint32_t>(std::size_t{png.width} * png.height)};
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) return std::nullopt;
  return out;
}

inline bool write_png(const std::filesystem::path& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

// Red where the images differ (brighter for larger differences), the expected image dimmed
// elsewhere.
inline Image difference(const Image& actual, const Image& expected) {
  Image out{actual.width, actual.height, std::vector<std::uint32_t>(actual.pixels.size())};
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    std::uint32_t a = actual.pixels[i];
    std::uint32_t e = i < expected.pixels.size() ? expected.pixels[i] : 0;
    int delta = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      delta = std::max(delta, std::abs(int(a >> shift & 0xFF) - int(e >> shift & 0xFF)));
    }
    if (delta) {
      out.pixels[i] = 0xFF000000u | std::uint32_t(std::min(255, 96 + delta * 4)) << 16;
    } else {
      std::uint32_t grey = ((e >> 16 & 0xFF) + (e >> 8 & 0xFF) + (e & 0xFF)) / 9;
      out.pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  }
  return out;
}

// Compares with the golden PNG `name` under `folder`. On a mismatch (or a missing golden)
// writes name.png and name.diff.png into golden-failures beside the test executable and
// returns a message naming them; empty when the images are equal.
inline std::string check_golden(const std::filesystem::path& folder, const std::string& name,
                                const Image& actual) {
  std::optional<Image> expected = read_png(folder / (name + ".png"));
  if (expected && expected->width == actual.width && expected->height == actual.height &&
      expected->pixels == actual.pixels) {
    return "";
  }
  std::error_code ec;
  std::filesystem::path out =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "golden-failures";
  std::filesystem::create_directories(out, ec);
  write_png(out / (name + ".png"), actual);
  std::string message = "new image written to " + (out / (name + ".png")).string();
  if (expected && expected->width == actual.width && expected->height == actual.height) {
    write_png(out / (name + ".diff.png"), difference(actual, *expected));
    message += ", differences in " + (out / (name + ".diff.png")).string();
  } else {
    message += expected ? " (the golden image has another size)" : " (no golden image yet)";
  }
  return message;
}

}  // namespace tovu_gfx::testing
