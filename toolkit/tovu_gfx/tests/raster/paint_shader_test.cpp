#include "tovu_gfx/raster/paint_shader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tovu_gfx/vector_route.h"

namespace tovu_gfx::raster {
namespace {

const Rect BOX{{0, 0}, {16, 16}};

std::vector<std::uint32_t> row_of(PaintShader& s, std::uint32_t x, std::int32_t y, std::size_t n) {
  std::vector<std::uint32_t> out(n, 0xDEADBEEF);
  s.shade_row(x, y, out);
  return out;
}

Gradient linear(std::vector<GradientStop> stops, Vec2 a, Vec2 b,
                SpreadMode spread = SpreadMode::Pad) {
  Gradient g;
  g.stops = Gradient::make_stops(std::move(stops));
  g.kind = LinearGradient{a, b};
  g.spread = spread;
  return g;
}

const Color RED{1, 0, 0, 1};
const Color BLUE{0, 0, 1, 1};

TEST(PaintShader, SolidPixels) {
  auto pixel = [](Color c, float opacity) {
    Paint p = Paint::solid(c);
    p.opacity = opacity;
    return PaintShader::make(p, Transform::IDENTITY, BOX).solid_pixel();
  };
  EXPECT_EQ(pixel({1, 0, 0, 0.5f}, 1), 0x80800000u);  // round(127.5) both ways
  EXPECT_EQ(pixel({2, -1, NAN, 1}, 1), 0xFFFF0000u);
  EXPECT_EQ(pixel(RED, NAN), 0u);
  EXPECT_TRUE(
      PaintShader::make(Paint::solid({0, 0, 0, 0}), Transform::IDENTITY, BOX).draws_nothing());
  // A singular transform draws nothing.
  auto none = PaintShader::make(Paint::solid(RED), Transform::scale(0, 1), BOX);
  EXPECT_TRUE(std::holds_alternative<shader::None>(none.kind));
}

TEST(GradientRamp, TableTestAndHardStops) {
  Gradient g = linear({{BLUE.with_alpha(1), 0}, {Color{1, 1, 1, 1}, 1}}, {0, 0}, {1, 0});
  g.stops = Gradient::make_stops({{Color{0, 0, 0, 1}, 0}, {Color{1, 1, 1, 1}, 1}});
  EXPECT_TRUE(GradientRamp::make(g, 1)->table_ok);
  g.stops = Gradient::make_stops(
      {{Color{0, 0, 0, 1}, 0}, {Color{1, 1, 1, 1}, 0.5f}, {RED, 0.5f}, {BLUE, 1}});
  auto ramp = *GradientRamp::make(g, 1);
  EXPECT_FALSE(ramp.table_ok);
  // Below the shared offset between the earlier stops, at or above it between the later ones.
  EXPECT_EQ(ramp.find(0.49f), (StopPosition{StopPosition::Kind::Between, 1}));
  EXPECT_EQ(ramp.find(0.5f), (StopPosition{StopPosition::Kind::Between, 3}));
  EXPECT_EQ(ramp.pixel_in(ramp.find(0.5f), 0.5f), 0xFFFF0000u);
  EXPECT_EQ(ramp.find(1), (StopPosition{StopPosition::Kind::After, 0}));
  g.stops = Gradient::make_stops({});
  EXPECT_FALSE(GradientRamp::make(g, 1));
}

TEST(GradientRamp, StopsAreSortedStablyAndClamped) {
  Gradient g = linear({{BLUE, 0.8f}, {RED, NAN}, {Color{0, 1, 0, 1}, 0.8f}, {RED, 3}}, {}, {1, 0});
  auto ramp = *GradientRamp::make(g, 0.5f);
  ASSERT_EQ(ramp.stops.size(), 4u);
  EXPECT_EQ(ramp.stops[0].offset, 0);
  EXPECT_EQ(ramp.stops[1].b, 0.5f);  // blue before green: ties keep their order
  EXPECT_EQ(ramp.stops[2].g, 0.5f);
  EXPECT_EQ(ramp.stops[3].offset, 1);
  EXPECT_EQ(ramp.stops[3].a, 0.5f);
}

TEST(GradientRamp, TableAndExactPathsAgree) {
  // The same two-stop ramp through the table and through exact interpolation.
  Gradient g = linear({{Color{0.1f, 0.7f, 0.3f, 0.9f}, 0.2f}, {Color{0.9f, 0.2f, 1, 0.4f}, 0.9f}},
                      {}, {1, 0});
  auto table = *GradientRamp::make(g, 1);
  auto exact = table;
  ASSERT_TRUE(table.table_ok);
  exact.table_ok = false;
  std::vector<std::uint32_t> a, b;
  for (int i = 0; i <= 2000; ++i) a.push_back(std::bit_cast<std::uint32_t>(i / 2000.0f));
  b = a;
  table.resolve_positions(a);
  exact.resolve_positions(b);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int s = 0; s < 32; s += 8) {
      int d = int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF);
      ASSERT_LE(std::abs(d), 1) << i;
    }
  }
}

TEST(PaintShader, LinearSpreads) {
  // Black to white over pixels 4..12 of the row.
  std::vector<GradientStop> stops{{Color{0, 0, 0, 1}, 0}, {Color{1, 1, 1, 1}, 1}};
  auto grey = [](std::uint32_t p) { return p & 0xFF; };
  {
    auto s = PaintShader::make(Paint::gradient(linear(stops, {4, 0}, {12, 0})), Transform::IDENTITY,
                               BOX);
    auto r = row_of(s, 0, 0, 16);
    EXPECT_EQ(r[0], 0xFF000000u);
    EXPECT_EQ(r[3], 0xFF000000u);
    EXPECT_EQ(r[15], 0xFFFFFFFFu);
    EXPECT_EQ(grey(r[7]), 112u);  // centre 7.5 is 3.5/8 = 0.4375 of the way: 111.56
  }
  {
    auto s = PaintShader::make(Paint::gradient(linear(stops, {4, 0}, {12, 0}, SpreadMode::Repeat)),
                               Transform::IDENTITY, BOX);
    auto r = row_of(s, 0, 0, 16);
    EXPECT_EQ(r[12], r[4]);  // the ramp restarts
    EXPECT_EQ(r[0], r[8]);
  }
  {
    auto s = PaintShader::make(Paint::gradient(linear(stops, {4, 0}, {12, 0}, SpreadMode::Reflect)),
                               Transform::IDENTITY, BOX);
    auto r = row_of(s, 0, 0, 20);
    EXPECT_EQ(r[12], r[11]);  // runs backwards in the second period
    EXPECT_EQ(r[15], r[8]);
    EXPECT_EQ(r[3], r[4]);
    EXPECT_LT(grey(r[13]), grey(r[12]));
  }
  // Start equal to end paints the last stop.
  auto s =
      PaintShader::make(Paint::gradient(linear(stops, {4, 4}, {4, 4})), Transform::IDENTITY, BOX);
  for (std::uint32_t p : row_of(s, 0, 0, 5)) EXPECT_EQ(p, 0xFFFFFFFFu);
}

TEST(PaintShader, FirstAndOnlyStops) {
  auto s = PaintShader::make(Paint::gradient(linear({{RED, 0.5f}, {BLUE, 1}}, {0, 0}, {16, 0})),
                             Transform::IDENTITY, BOX);
  auto r = row_of(s, 0, 0, 16);
  EXPECT_EQ(r[0], 0xFFFF0000u);
  EXPECT_EQ(r[7], 0xFFFF0000u);
  auto one = PaintShader::make(Paint::gradient(linear({{BLUE, 0.3f}}, {0, 0}, {16, 0})),
                               Transform::IDENTITY, BOX);
  for (std::uint32_t p : row_of(one, 0, 5, 16)) EXPECT_EQ(p, 0xFF0000FFu);
}

TEST(PaintShader, AngularAndRadialPositions) {
  // A ramp whose blue byte equals the position × 255 makes positions readable.
  std::vector<GradientStop> stops{{Color{0, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}};
  Gradient g;
  g.stops = Gradient::make_stops(stops);
  g.kind = AngularGradient{{10.5f, 10.5f}, 0};
  auto s = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, BOX);
  EXPECT_EQ(row_of(s, 14, 10, 1)[0] & 0xFF, 0u);   // along +x
  EXPECT_EQ(row_of(s, 10, 14, 1)[0] & 0xFF, 64u);  // straight below: 0.25
  EXPECT_EQ(row_of(s, 6, 10, 1)[0] & 0xFF, 128u);  // along −x: 0.5
  g.kind = RadialGradient{{0.5f, 0.5f}, 10};
  auto r = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, BOX);
  EXPECT_EQ(row_of(r, 5, 0, 1)[0] & 0xFF, 128u);
  EXPECT_EQ(row_of(r, 0, 20, 1)[0], 0xFF0000FFu);  // padded beyond the radius
  g.kind = RadialGradient{{0.5f, 0.5f}, -1};
  auto d = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, BOX);
  EXPECT_EQ(row_of(d, 0, 0, 1)[0], 0xFF0000FFu);
}

TEST(PaintShader, BoundingBoxGradientsFollowThePaintBox) {
  Gradient g = linear({{Color{0, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}}, {0, 0}, {1, 0});
  g.relative = true;
  auto s =
      PaintShader::make(Paint::gradient(g), Transform::translate(100, 0), Rect{{0, 0}, {8, 8}});
  auto r = row_of(s, 100, 0, 8);
  EXPECT_EQ(r[0] & 0xFF, 16u);  // 0.5 / 8 of the way
  EXPECT_EQ(r[7] & 0xFF, 239u);
  auto flat = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, Rect{{0, 0}, {8, 0}});
  EXPECT_TRUE(std::holds_alternative<shader::None>(flat.kind));
}

TEST(PaintShader, RowCacheServesRepeatedRows) {
  Gradient g = linear({{RED, 0}, {BLUE, 0.5f}, {RED, 0.5f}, {BLUE, 1}}, {0, 0}, {16, 0});
  auto s = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, BOX);
  auto first = row_of(s, 0, 0, 16);
  auto& grad = std::get<shader::Gradient>(s.kind);
  grad.row_cache[3] = 0x12345678;  // a cached row must come back from the cache
  EXPECT_EQ(row_of(s, 0, 1, 16)[3], 0x12345678u);
  auto shifted = row_of(s, 1, 1, 15);  // another first column resolves afresh
  EXPECT_EQ(shifted[2], first[3]);
}

// One shader shading rows in any order, its last row kept, against a fresh shader for each row:
// rows that repeat their positions, rows of the same length with other positions, other lengths.
TEST(PaintShader, KeptRowsMatchFreshRows) {
  std::mt19937 rng(29);
  const std::vector<GradientStop> stops{{RED, 0}, {BLUE, 0.4f}, {RED, 1}};
  const Gradient gradients[] = {linear(stops, {0, 0}, {16, 16}), linear(stops, {0, 0}, {16, 0}),
                                linear(stops, {0, 0}, {0, 16})};
  for (const Gradient& g : gradients) {
    PaintShader kept = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, BOX);
    for (int round = 0; round < 200; ++round) {
      const auto x = static_cast<std::uint32_t>(rng() % 4);
      const auto y = static_cast<std::int32_t>(rng() % 6);
      const std::size_t n = 8 + rng() % 2;
      PaintShader fresh = PaintShader::make(Paint::gradient(g), Transform::IDENTITY, BOX);
      ASSERT_EQ(row_of(kept, x, y, n), row_of(fresh, x, y, n)) << round;
    }
  }
}

// Shaders made one after another in one storage, with stop lists that repeat, differ in one
// stop's bits (a colour, an offset, 0 against -0) or lose the table test, shade what shaders
// made in fresh storage do.
TEST(PaintShader, KeptTablesMatchFreshShaders) {
  std::mt19937 rng(7);
  auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
  std::vector<GradientStop> stops{{RED, 0}, {BLUE, 1}};
  GradientStorage storage;
  for (int round = 0; round < 400; ++round) {
    // Each number of a stop changed on its own, the table's key read whole.
    switch (rng() % 10) {
      case 0:
        stops = {{Color{unit(), unit(), unit(), unit()}, 0}, {Color{unit(), unit(), unit(), 1}, 1}};
        break;
      case 1: {
        Color& c = stops[rng() % stops.size()].color;
        const std::array<float*, 4> channels{&c.r, &c.g, &c.b, &c.a};
        *channels[rng() % 4] = unit();
        break;
      }
      case 2:
        stops[0].offset = stops[0].offset == 0 && !std::signbit(stops[0].offset) ? -0.0f : 0.0f;
        break;
      case 3:
        stops.push_back({RED, 0.5f});  // a hard step: no table
        break;
      case 4:
        stops.back().offset = 0.5f + 0.5f * unit();
        break;
      case 5:
        if (stops.size() == 2) stops.insert(stops.begin() + 1, {BLUE, 0.25f + 0.5f * unit()});
        break;
      case 6:
        if (stops.size() > 2) stops.pop_back();  // the kept list's first stops, one fewer
        break;
      case 7:
        stops[rng() % stops.size()].color = {0, 0, 0, unit()};  // alpha alone, premultiplied
        break;
      default:
        break;  // the same stops again
    }
    Paint paint = Paint::gradient(linear(stops, {0, 0}, {unit() * 64, 16}));
    if (rng() % 4 == 0) paint.opacity = 0.5f;
    PaintShader kept = PaintShader::make(paint, Transform::IDENTITY, BOX, storage);
    PaintShader fresh = PaintShader::make(paint, Transform::IDENTITY, BOX);
    for (std::int32_t y : {0, 9})
      ASSERT_EQ(row_of(kept, 0, y, 64), row_of(fresh, 0, y, 64)) << round;
    kept.give_back(storage);
  }
}

// The AVX2 route of padded linear gradients and of table lookups against the plain route:
// random directions and transforms, every row length to 67 from columns near 0 and far out,
// and raw positions with NaN, both zeros and values outside 0..1.
TEST(PaintShader, VectorGradientRoutesEqualThePlainRoute) {
  if (!vector_route_supported(VectorRoute::Avx2)) GTEST_SKIP();
  const VectorRoute chosen = vector_route();
  std::mt19937 rng(11);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  for (std::size_t run = 0; run < 136; ++run) {
    const std::size_t n = run % 68;
    const Vec2 a{uniform(-20, 20), uniform(-20, 20)};
    Vec2 b{uniform(-20, 20), uniform(-20, 20)};
    if (n % 4 == 0) b.x = a.x;  // vertical: rows of one position
    Transform t = Transform::rotate(uniform(-3, 3)).then(Transform::scale(uniform(0.1f, 3)));
    if (n % 3 == 0 || run % 2 == 0) t = Transform::scale(uniform(0.5f, 2));
    const std::uint32_t x = run >= 68 ? 16777150u + std::uint32_t(rng() % 200) : rng() % 64;
    // Far columns moved back next to the gradient, where f32 centres would round apart.
    if (x > 64) t = t.then(Transform::translate(float(x), 0));
    const auto y = static_cast<std::int32_t>(rng() % 64) - 8;
    const Paint paint = Paint::gradient(
        linear({{RED.with_alpha(0.5f), 0.1f}, {BLUE, 0.8f}, {Color{0, 1, 0, 1}, 1}}, a, b));
    std::vector<std::uint32_t> rows[2];
    for (int r = 0; r < 2; ++r) {
      set_vector_route(r == 0 ? VectorRoute::Plain : VectorRoute::Avx2);
      PaintShader s = PaintShader::make(paint, t, BOX);
      rows[r] = row_of(s, x, y, n);
    }
    set_vector_route(chosen);
    ASSERT_EQ(rows[1], rows[0]) << "length " << n;
  }
  Gradient g = linear({{RED, 0}, {BLUE, 1}}, {0, 0}, {1, 0});
  GradientRamp ramp = *GradientRamp::make(g, 1);
  const float odd[] = {NAN, -0.0f, 0.0f, 1.0f, -1.0f, 2.0f, 0.5f, 1e30f, -1e30f, 0.00048828125f};
  for (std::size_t n = 0; n <= 67; ++n) {
    std::vector<std::uint32_t> positions(n);
    for (auto& v : positions) {
      v = rng() % 3 == 0 ? std::bit_cast<std::uint32_t>(odd[rng() % std::size(odd)])
                         : std::bit_cast<std::uint32_t>(uniform(-0.1f, 1.1f));
    }
    std::vector<std::uint32_t> out[2] = {positions, positions};
    for (int r = 0; r < 2; ++r) {
      set_vector_route(r == 0 ? VectorRoute::Plain : VectorRoute::Avx2);
      ramp.resolve_positions(out[r]);
    }
    set_vector_route(chosen);
    ASSERT_EQ(out[1], out[0]) << "length " << n;
  }
}

std::uint32_t px(std::uint32_t v) {
  return 0xFF000000u | v;
}

Image four_by_one() {
  Pixmap pm(4, 1);
  pm.pixels = {px(1), px(2), px(3), px(4)};
  return Image::from_pixmap(std::move(pm));
}

TEST(ImageShader, WrapIndex) {
  const std::uint32_t reflect[] = {0, 1, 2, 3, 3, 2, 1, 0};
  for (int m = 0; m < 8; ++m) EXPECT_EQ(wrap_index(m, 4, SpreadMode::Reflect), reflect[m]);
  EXPECT_EQ(wrap_index(-1, 4, SpreadMode::Reflect), 0u);
  EXPECT_EQ(wrap_index(-1, 4, SpreadMode::Repeat), 3u);
  EXPECT_EQ(wrap_index(-9, 4, SpreadMode::Pad), 0u);
  EXPECT_EQ(wrap_index(99, 4, SpreadMode::Pad), 3u);
}

TEST(PaintShader, NearestImageSpreads) {
  struct Case {
    SpreadMode spread;
    std::vector<std::uint32_t> expected;  // columns -3 .. 8
  } cases[] = {
      {SpreadMode::Pad, {1, 1, 1, 1, 2, 3, 4, 4, 4, 4, 4, 4}},
      {SpreadMode::Repeat, {2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1}},
      {SpreadMode::Reflect, {3, 2, 1, 1, 2, 3, 4, 4, 3, 2, 1, 1}},
  };
  for (const auto& c : cases) {
    ImagePattern pat{four_by_one(), Transform::translate(3, 0), c.spread, false};
    auto s = PaintShader::make(Paint::image(pat), Transform::IDENTITY, BOX);
    auto r = row_of(s, 0, 0, 12);
    for (auto& p : r) p &= 0xFFFFFF;
    EXPECT_EQ(r, c.expected) << int(c.spread);
  }
}

TEST(PaintShader, ImageSamplingAndOpacity) {
  Pixmap pm(2, 2);
  pm.pixels = {0xFF102030, 0x80402010, 0x00000000, 0xFFFFFFFF};
  Image img = Image::from_pixmap(pm);
  ImagePattern nearest{img, Transform::IDENTITY, SpreadMode::Pad, false};
  auto s = PaintShader::make(Paint::image(nearest), Transform::translate(5, 7), BOX);
  EXPECT_EQ(row_of(s, 5, 7, 2), (std::vector<std::uint32_t>{0xFF102030, 0x80402010}));
  EXPECT_EQ(row_of(s, 5, 8, 2), (std::vector<std::uint32_t>{0x00000000, 0xFFFFFFFF}));
  Paint half = Paint::image(nearest);
  half.opacity = 0.5f;
  auto h = PaintShader::make(half, Transform::IDENTITY, BOX);
  EXPECT_EQ(row_of(h, 0, 0, 2), (std::vector<std::uint32_t>{0x80081018, 0x40201008}));
  // Bilinear at a pixel centre reproduces the pixel; between two it averages.
  ImagePattern smooth{img, Transform::IDENTITY, SpreadMode::Pad, true};
  auto b = PaintShader::make(Paint::image(smooth), Transform::IDENTITY, BOX);
  EXPECT_EQ(row_of(b, 0, 0, 1)[0], 0xFF102030u);
  auto b2 = PaintShader::make(Paint::image(smooth), Transform::translate(0.5f, 0), BOX);
  EXPECT_EQ(row_of(b2, 1, 0, 1)[0], 0xC0282020u);  // (0xFF102030 + 0x80402010) / 2, rounded
  ImagePattern singular{img, Transform::scale(1, 0), SpreadMode::Pad, true};
  EXPECT_TRUE(std::holds_alternative<shader::None>(
      PaintShader::make(Paint::image(singular), Transform::IDENTITY, BOX).kind));
}

// Whole-pixel translations of nearest samples take the fast route; it must give the plain
// route's pixels for every spread, row length 0 to 67, start, offset into and out of the image,
// and pixels with alpha 0 and 255 and colour bytes above their alpha (which both cap).
TEST(PaintShader, TranslatedImageRoutesAgree) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    const std::uint32_t w = 1 + rng() % 9, h = 1 + rng() % 5;
    Pixmap pm(w, h);
    for (auto& p : pm.pixels) {
      const std::uint32_t alpha[] = {0, 255, static_cast<std::uint32_t>(rng() & 0xFF)};
      p = alpha[rng() % 3] << 24 | static_cast<std::uint32_t>(rng() & 0xFFFFFF);
    }
    const SpreadMode spreads[] = {SpreadMode::Pad, SpreadMode::Repeat, SpreadMode::Reflect};
    const SpreadMode spread = spreads[rng() % 3];
    auto offset = [&] { return static_cast<float>(static_cast<int>(rng() % 41) - 20); };
    ImagePattern pat{Image::from_pixmap(pm), Transform::translate(offset(), offset()), spread,
                     false};
    const Transform device = Transform::translate(offset(), offset());
    PaintShader s = PaintShader::make(Paint::image(pat), device, BOX);
    const auto& image = std::get<shader::Image>(s.kind);
    for (std::size_t n = 0; n <= 67; ++n) {
      const auto x = static_cast<std::uint32_t>(rng() % 30);
      const auto y = static_cast<std::int32_t>(rng() % 30);
      std::vector<std::uint32_t> fast(n, 1), plain(n, 2);
      shade_image_row(image, x, y, fast, ImageRoute::Fast);
      shade_image_row(image, x, y, plain, ImageRoute::Plain);
      ASSERT_EQ(fast, plain) << "trial " << trial << " length " << n;
    }
  }
  // Beyond exact f32 offsets the plain route is taken; both still agree.
  ImagePattern far{four_by_one(), Transform::translate(-1e7f, 0), SpreadMode::Repeat, false};
  PaintShader s = PaintShader::make(Paint::image(far), Transform::IDENTITY, BOX);
  std::vector<std::uint32_t> fast(9), plain(9);
  shade_image_row(std::get<shader::Image>(s.kind), 3, 0, fast, ImageRoute::Fast);
  shade_image_row(std::get<shader::Image>(s.kind), 3, 0, plain, ImageRoute::Plain);
  EXPECT_EQ(fast, plain);
}

}  // namespace
}  // namespace tovu_gfx::raster
