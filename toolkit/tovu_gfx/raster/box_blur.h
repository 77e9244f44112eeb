#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_gfx/display/pixmap.h"
#include "tovu_gfx/geometry/pixel_rect.h"
#include "tovu_gfx/raster/resample.h"

namespace tovu_gfx::raster {

// Division of a box sum by the box width in 16-bit lanes, (n × multiplier) >> (16 + shift) with the
// multiplier below 2^16, for odd divisors to 255 and sums below 256 × the divisor. Some divisors
// have none: `exact` says whether one was found, every such sum checked.
struct Divider16 {
  std::uint16_t multiplier = 0;
  std::uint8_t shift = 0;
  bool exact = false;

  static Divider16 find(std::uint32_t divisor);
  std::uint32_t operator()(std::uint32_t n) const {
    return (n * std::uint32_t{multiplier}) >> (16 + shift);
  }
};

// A Gaussian blur approximated by three box passes, on a copy shrunk by up to 16 when the
// radius is large so the cost does not grow with the radius. Buffers keep their capacity.
class BoxBlur {
 public:
  enum class Buffer { Pixels, Small };

  // The blurred pixels of `region` (inside `pixmap`), row-major; valid until the next call.
  std::span<const std::uint32_t> blur_region(const Pixmap& pixmap, const PixelRect& region,
                                             float radius);
  // The same over borrowed rows of `width` pixels.
  std::span<const std::uint32_t> blur_region(std::span<const std::uint32_t> pixels,
                                             std::uint32_t width, std::uint32_t height,
                                             const PixelRect& region, float radius);
  // The same where only the pixels inside `needed` are wanted: the others may be left
  // unspecified.
  std::span<const std::uint32_t> blur_region(std::span<const std::uint32_t> pixels,
                                             std::uint32_t width, std::uint32_t height,
                                             const PixelRect& region, float radius,
                                             const PixelRect& needed);

  // Three box passes approximating a Gaussian of deviation `sigma`, in place.
  void blur_in_place(std::size_t width, std::size_t height, Buffer which, float sigma);

  // The downscale factor for a radius: 1 below 8, then 2, 4, 8, at most 16.
  static std::size_t scale_for(float radius);

  std::vector<std::uint32_t>& pixels() { return pixels_; }
  std::vector<std::uint32_t>& small() { return small_; }

 private:
  void box_rows(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h, std::size_t b);
  void box_columns(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h, std::size_t b);
  // The same passes with one pixel's four channels in one vector register.
  void box_rows_sse2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h, std::size_t b);
  void box_columns_sse2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                        std::size_t b);
  // Rows in pairs and columns two pixels per AVX2 register; false when this build has no
  // AVX2 route.
  bool box_rows_avx2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h, std::size_t b);
  bool box_columns_avx2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                        std::size_t b);
  // Both passes of one box with four pixels per AVX2 register in 16-bit lanes, the rows as the
  // columns of a turned copy; false where the lanes can't divide the box's sums exactly or the
  // build has no AVX2 route.
  bool box_pass16_avx2(std::vector<std::uint32_t>& img, std::size_t w, std::size_t h,
                       std::size_t b);

  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint32_t> small_;
  std::vector<std::uint32_t> wide_;
  std::vector<std::uint32_t> copy_;
  std::vector<std::uint32_t> column_sums_;
  std::vector<std::uint32_t> row_copy_;
  std::vector<std::uint32_t> turned_;
  std::vector<std::uint32_t> turned_out_;
  // The 16-bit lane divider of each odd box width to 255, found on first use.
  std::array<std::optional<Divider16>, 128> dividers16_;
  // The enlargement's taps across and down, and what they were made for: taps are a function of
  // a side's length and the factor alone (the reduced side's length follows from them).
  struct TapsFor {
    std::size_t count = 0, factor = 0;
    friend bool operator==(const TapsFor&, const TapsFor&) = default;
  };
  std::vector<resample::Tap> column_taps_, row_taps_;
  TapsFor column_taps_for_, row_taps_for_;
  resample::LaneTaps lane_taps_;
};

// Division of a box sum by the box width as one multiply: exact for every sum a box of 8-bit
// values can reach (below 256 × the width) while the width is below 2^16; wider boxes divide.
class BoxDivider {
 public:
  explicit BoxDivider(std::uint32_t divisor)
      : divisor_(divisor),
        multiplier_(divisor < kMaxDivisor ? ((std::uint64_t{1} << kShift) + divisor - 1) / divisor
                                          : 0) {}
  std::uint32_t operator()(std::uint32_t n) const {
    if (multiplier_ == 0) return n / divisor_;
    return static_cast<std::uint32_t>((std::uint64_t{n} * multiplier_) >> kShift);
  }

 private:
  static constexpr int kShift = 40;
  static constexpr std::uint32_t kMaxDivisor = 1u << 16;
  std::uint32_t divisor_;
  std::uint64_t multiplier_;
};

// The same quotients with a 32-bit multiplier, as the vector passes compute them lane by lane:
// 2^shift ≥ 256 × divisor², so every box sum divides exactly. For divisors below 2^16.
struct NarrowDivider {
  std::uint32_t multiplier = 0;
  int shift = 0;

  static constexpr std::uint32_t kMaxDivisor = 1u << 16;
  explicit NarrowDivider(std::uint32_t divisor) {
    while ((std::uint64_t{1} << shift) < std::uint64_t{256} * divisor * divisor) ++shift;
    multiplier = static_cast<std::uint32_t>(((std::uint64_t{1} << shift) + divisor - 1) / divisor);
  }
  std::uint32_t operator()(std::uint32_t n) const {
    return static_cast<std::uint32_t>((std::uint64_t{n} * multiplier) >> shift);
  }
};

// The box widths of the three passes for a deviation, as the blur uses them; 1 means the
// pass is skipped.
struct BoxPasses {
  std::size_t widths[3];
};
BoxPasses box_passes(float sigma);

}  // namespace tovu_gfx::raster
