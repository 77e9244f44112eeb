// Compositing throughput over a 1,024 × 1,024 target against pixman's composite of the same
// operation, in megapixels per second, each side's best of rounds taken in turns; the ratio is
// ours ÷ pixman's, so above 1 means ours is faster.
#include <pixman.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "tovu_gfx/raster/composite.h"

namespace {

using namespace tovu_gfx;
using namespace tovu_gfx::raster;

// An int so it can serve as size, stride factor and coordinate alike; N * N is 1,048,576, well
// inside int's range.
constexpr int N = 1024;
constexpr double MEGAPIXELS = N * N / 1e6;

// Makes premultiplied ARGB pixels, where no channel may exceed alpha: with a = 128 each colour
// channel falls in 0 to 128. Zero alpha gives zero colour without drawing from the generator.
std::vector<std::uint32_t> random_pixels(std::mt19937& rng) {
  std::vector<std::uint32_t> out(N * N);
  for (auto& p : out) {
    std::uint32_t a = rng() % 256;
    auto c = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1)); };
    p = a << 24 | c() << 16 | c() << 8 | c();
  }
  return out;
}

// Holds one reference to the image and drops it at the end of the scope. It must not be copied,
// since both copies would drop that same reference.
struct Pixman {
  pixman_image_t* image;
  explicit Pixman(pixman_image_t* i) : image(i) {}
  ~Pixman() { pixman_image_unref(image); }
};

// The image uses the vector's own memory, with a stride of N * 4 = 4,096 bytes. The vector must
// therefore outlive the image and must not be resized meanwhile.
pixman_image_t* bits(std::vector<std::uint32_t>& px) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, N, N, px.data(), N * 4);
}

// Turns seconds per whole-target composite into a rate: 2 ms for 1.048576 megapixels is about 524
// Mpx/s.
void report(const std::string& name, double ours_seconds, double reference_seconds) {
  bench::report_rate(name, MEGAPIXELS / ours_seconds, MEGAPIXELS / reference_seconds, "Mpx/s");
}

// A fully covered square, the compositor's input for a filled rectangle.
CoverageBuffer full_square() {
  CoverageBuffer c;
  c.reset({0, 0, N, N});
  auto rows = c.rows_mut();
  std::fill(rows.begin(), rows.end(), std::uint8_t{255});
  return c;
}

void paint_cases(std::mt19937& rng) {
  // Both sides start from identical pixels. Neither target is reset afterwards, so each call
  // composites over the result of the one before, across rounds and across the three cases.
  std::vector<std::uint32_t> ours = random_pixels(rng), theirs = ours;
  PixmapMut target = PixmapMut::make(N, N, ours);
  Pixman dst(bits(theirs));
  CoverageBuffer cov = full_square();
  // The clip is the whole target and so cuts nothing off, matching the null mask on pixman's side.
  ClipMask clip = ClipMask::rect({0, 0, N, N});
  Compositor comp;
  auto compare = [&](const char* name, PaintShader& shader, pixman_image_t* src) {
    const bench::BestTimes t = bench::best_of_rounds(
        [&] { comp.fill(target, cov, clip, shader, BlendMode::SrcOver); },
        [&] {
          pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst.image, 0, 0, 0, 0, 0, 0, N, N);
        });
    report(name, t.ours, t.reference);
  };

  {
    auto shader =
        PaintShader::make(Paint::solid({0.2f, 0.5f, 0.9f, 0.7f}), Transform::IDENTITY, {});
    // pixman takes 16-bit channels already multiplied by alpha: green is 0.5 × 0.7 = 0.35, and
    // 0.35 × 65,535 is about 22,937, or 0x5999. Changing the paint above means working these out
    // again.
    pixman_color_t color{0x2400, 0x5999, 0xA147, 0xB333};
    Pixman src(pixman_image_create_solid_fill(&color));
    compare("SrcOver solid colour 1024x1024", shader, src.image);
  }
  {
    Gradient g;
    g.stops = Gradient::make_stops({{{1, 0.2f, 0, 0.9f}, 0}, {{0, 0.3f, 1, 0.5f}, 1}});
    g.kind = LinearGradient{{0, 0}, {N, N / 2}};
    auto shader = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, {});
    pixman_gradient_stop_t stops[2] = {{0, {0xE666, 0x2E14, 0, 0xE666}},
                                       {pixman_double_to_fixed(1), {0, 0x2666, 0x8000, 0x8000}}};
    // Points and stop offsets are in 16.16 fixed point, so 1 is 65,536. The end point (1024, 512)
    // has to match the LinearGradient above, or the two sides would draw different ramps.
    pixman_point_fixed_t p1{0, 0}, p2{pixman_int_to_fixed(N), pixman_int_to_fixed(N / 2)};
    Pixman src(pixman_image_create_linear_gradient(&p1, &p2, stops, 2));
    compare("SrcOver linear gradient 1024x1024", shader, src.image);
  }
  {
    std::vector<std::uint32_t> image_pixels = random_pixels(rng);
    Pixmap pm(N, N);
    // Assigned rather than moved, because pixman's source image below reads image_pixels itself.
    // Both sides thus sample the same values.
    pm.pixels = image_pixels;
    ImagePattern pattern{Image::from_pixmap(std::move(pm)), Transform::IDENTITY, SpreadMode::Pad,
                         false};
    auto shader = PaintShader::make(Paint::image(pattern), Transform::IDENTITY, {});
    Pixman src(bits(image_pixels));
    compare("SrcOver image 1024x1024", shader, src.image);
  }
}

// Ties one of our blend modes to the pixman operator it is timed against; a wrong pair would still
// run and print a ratio, but of two different operations.
struct Mode {
  const char* name;
  BlendMode mode;
  pixman_op_t op;
};

void blend_mode_cases(std::mt19937& rng) {
  const Mode modes[] = {
      {"SrcOver", BlendMode::SrcOver, PIXMAN_OP_OVER},
      {"Multiply", BlendMode::Multiply, PIXMAN_OP_MULTIPLY},
      {"Screen", BlendMode::Screen, PIXMAN_OP_SCREEN},
      {"Overlay", BlendMode::Overlay, PIXMAN_OP_OVERLAY},
      {"Darken", BlendMode::Darken, PIXMAN_OP_DARKEN},
      {"Lighten", BlendMode::Lighten, PIXMAN_OP_LIGHTEN},
      {"ColorDodge", BlendMode::ColorDodge, PIXMAN_OP_COLOR_DODGE},
      {"ColorBurn", BlendMode::ColorBurn, PIXMAN_OP_COLOR_BURN},
      {"HardLight", BlendMode::HardLight, PIXMAN_OP_HARD_LIGHT},
      {"SoftLight", BlendMode::SoftLight, PIXMAN_OP_SOFT_LIGHT},
      {"Difference", BlendMode::Difference, PIXMAN_OP_DIFFERENCE},
      {"Exclusion", BlendMode::Exclusion, PIXMAN_OP_EXCLUSION},
      {"Plus", BlendMode::Plus, PIXMAN_OP_ADD},
  };
  std::vector<std::uint32_t> src = random_pixels(rng);
  std::vector<std::uint32_t> start = random_pixels(rng);
  // One row of full coverage serves every row of the target.
  std::vector<std::uint8_t> full(N, 255);
  Pixman source(bits(src));
  for (const Mode& m : modes) {
    // Fresh copies for each mode keep one mode's output from becoming the next one's backdrop.
    // Within a mode the rounds still blend onto their own earlier results.
    std::vector<std::uint32_t> ours = start, theirs = start;
    Pixman dst(bits(theirs));
    const bench::BestTimes t = bench::best_of_rounds(
        [&] {
          // Our side makes 1,024 row calls where pixman gets the whole area in one, so the cost of
          // those calls counts in our time.
          for (int y = 0; y < N; ++y) {
            blend_row(std::span(ours.data() + y * N, N), std::span(src.data() + y * N, N), full,
                      m.mode);
          }
        },
        [&] {
          pixman_image_composite32(m.op, source.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, N, N);
        });
    report(std::string("blend row ") + m.name + " 1024x1024", t.ours, t.reference);
  }
}

}  // namespace

int main() {
  // The fixed seed repeats the same sequence on each run. Both groups draw from this one generator
  // in turn, so reordering them, or adding a random image to the first, changes the pixels the
  // second works on.
  std::mt19937 rng(1);
  paint_cases(rng);
  blend_mode_cases(rng);
  return 0;
}
