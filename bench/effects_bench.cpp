// Box shadows and backdrop blurs against a straightforward separable Gaussian (the reference
// libraries have no blur of their own), with each time as a share of a 60 Hz frame.
#include <cmath>
#include <cstdint>
#include <fmt/core.h>
#include <random>
#include <vector>

#include "bench_report.h"
#include "tovu_gfx/raster/box_blur.h"
#include "tovu_gfx/raster/shadow_coverage.h"

namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;
using namespace tovu_gfx;
using namespace tovu_gfx::raster;

// Seconds per frame, about 16.7 ms.
constexpr double FRAME = 1.0 / 60;

std::vector<float> gaussian_kernel(double sigma) {
  // Cuts the curve off at three sigmas, where little weight is left: sigma 20 gives r = 60 and 121
  // weights.
  int r = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[static_cast<std::size_t>(i + r)] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  // Scales the weights to add up to 1, so an evenly coloured area keeps its value.
  for (float& v : k) v = static_cast<float>(v / sum);
  return k;
}

// Separable Gaussian over `channels` interleaved float channels, clamped at the edges.
void separable_blur(std::vector<float>& img, std::vector<float>& tmp, int w, int h, int channels,
                    const std::vector<float>& k) {
  const int r = static_cast<int>(k.size() / 2);
  tmp.resize(img.size());
  // The horizontal pass reads img and writes tmp, and the vertical pass goes back the other way.
  // Blurring in place would feed already blurred neighbours into the next sums. Two passes cost
  // 2(2r + 1) products per value instead of (2r + 1) squared.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        float s = 0;
        // Clamping repeats the edge pixel for positions outside the row, so the weights still add
        // up to 1 there.
        for (int i = -r; i <= r; ++i) s += k[static_cast<std::size_t>(i + r)] * img[(static_cast<std::size_t>(y) * w + std::clamp(x + i, 0, w - 1)) * channels + c];
        tmp[(static_cast<std::size_t>(y) * w + x) * channels + c] = s;
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        float s = 0;
        for (int i = -r; i <= r; ++i) s += k[static_cast<std::size_t>(i + r)] * tmp[(static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * w + x) * channels + c];
        img[(static_cast<std::size_t>(y) * w + x) * channels + c] = s;
      }
}

void report_case(const char* name, double ours, double reference) {
  bench::report(name, ours * 1e3, reference * 1e3, "ms");
  // 4 ms, for example, is reported as 24 % of a frame.
  bench::report(fmt::format("{} share of a 60 Hz frame", name), 100 * ours / FRAME,
                100 * reference / FRAME, "%");
}

}  // namespace

int main() {
  // A 400 × 300 card casting a shadow with blur 40.
  {
    ShadowCoverage shadows;
    CoverageBuffer out;
    RoundedRect caster = RoundedRect::make(Rect::from_xywh(100.5f, 80, 400, 300), 12);
    BoxShadow shadow{{0, 12}, 40, 0, {0, 0, 0, 0.4f}, false};
    double ours = bench::seconds_per_call([&] { shadows.compute(caster, shadow, PixelRect::unbounded(), out); });

    // The margin equals the kernel radius for sigma 20, so the shadow can spread to its full reach
    // inside the 520 × 420 image.
    const int pad = 60, w = 400 + 2 * pad, h = 300 + 2 * pad;
    std::vector<float> img, tmp;
    // Sigma is half the blur value, as CSS defines it for box shadows.
    auto kernel = gaussian_kernel(20.0);
    double reference = bench::seconds_per_call([&] {
      // The blur overwrites img, so the sharp rectangle has to be redrawn in each call; that small
      // cost is part of the reference time.
      img.assign(static_cast<std::size_t>(w) * h, 0.0f);
      for (int y = pad; y < pad + 300; ++y)
        for (int x = pad; x < pad + 400; ++x) img[static_cast<std::size_t>(y) * w + x] = 1.0f;
      separable_blur(img, tmp, w, h, 1, kernel);
    });
    report_case("shadow_400x300_blur40", ours, reference);
  }

  // Backdrop blurs over a whole 1,100 × 720 window.
  Pixmap target(1100, 720);
  std::mt19937 rng(1);
  // Opaque noise from a fixed seed: the top byte is always 0xFF and the other three are random.
  for (auto& px : target.pixels) px = 0xFF000000u | (rng() & 0xFFFFFF);
  BoxBlur blur;
  for (float radius : {8.0f, 32.0f, 64.0f}) {
    double ours = bench::seconds_per_call([&] { blur.blur_region(target, {0, 0, 1100, 720}, radius); });
    std::vector<float> img(target.pixels.size() * 4), tmp;
    // The radius is used as sigma here, so the kernel grows quickly: 64 gives r = 192 and 385
    // weights per pass.
    auto kernel = gaussian_kernel(radius);
    // The time limit is checked only after a call, so a blur slower than 0.05 s runs just twice:
    // once to warm up and once timed.
    double reference = bench::seconds_per_call(
        [&] {
          // Unpacks each 32-bit pixel into four floats, lowest byte first. This also restores the
          // input that the previous call blurred in place.
          for (std::size_t i = 0; i < target.pixels.size(); ++i)
            for (int c = 0; c < 4; ++c) img[i * 4 + c] = static_cast<float>((target.pixels[i] >> (8 * c)) & 0xFF);
          separable_blur(img, tmp, 1100, 720, 4, kernel);
        },
        0.05);
    report_case(fmt::format("backdrop_blur_r{}_1100x720", radius).c_str(), ours, reference);
  }
  return 0;
}
