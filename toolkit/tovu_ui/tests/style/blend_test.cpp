/*
 * Checks the blending of paints, gradients, transforms, shadows and whole AnimatedProperties
 * records. Hand-worked cases pin down the rules for inputs that do not match, such as different
 * blend modes, stop counts or list lengths. Seeded random records, blended beyond both ends of the
 * progress range, must still give valid values, and random transforms are compared with a separate
 * double-precision calculation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "tovu_ui/style/animated_properties.h"
#include "tovu_ui/style/gradient_blend.h"
#include "tovu_ui/style/paint_blend.h"
#include "tovu_ui/style/transform_blend.h"

namespace tovu_ui::style {
namespace {

using gradient_blend::blend_gradient;
using paint_blend::blend_optional_paint;
using paint_blend::blend_paint;
using tovu_core::color::Color;
using tovu_core::geom::Transform;
using tovu_gfx::BlendMode;
using tovu_gfx::BoxShadow;
using tovu_gfx::Gradient;
using tovu_gfx::GradientStop;
using tovu_gfx::Paint;
using transform_blend::blend_transform;

const Color RED{1, 0, 0, 1}, BLUE{0, 0, 1, 1}, GREEN{0, 1, 0, 1};

Gradient linear(std::vector<GradientStop> stops) {
  return Gradient{Gradient::make_stops(std::move(stops)),
                  tovu_gfx::LinearGradient{{0, 0}, {100, 0}}, false, tovu_gfx::SpreadMode::Pad};
}

// Stops alternate from blue and span 0 to 1 in equal steps. n must be at least 2, since n - 1 is
// the divisor.
std::vector<GradientStop> evenly(int n) {
  std::vector<GradientStop> s;
  for (int i = 0; i < n; ++i)
    s.push_back({i % 2 ? RED : BLUE, static_cast<float>(i) / static_cast<float>(n - 1)});
  return s;
}

// The pointer refers into p, so p must outlive it; a solid paint gives null.
const Gradient* gradient_of(const Paint& p) {
  return std::get_if<Gradient>(&p.source);
}

TEST(StyleBlend, EdgeCases) {
  Paint red = Paint::solid(RED);
  Paint blue_multiply{BLUE, 1, BlendMode::Multiply};
  struct Case {
    const char* what;
    std::optional<Paint> a, b;
    float t;
    // Expected: the source's colour (when solid), opacity, whether a gradient comes out and how
    // many stops it has.
    std::optional<Color> color;
    float opacity;
    int stops;  // -1: a solid paint
  };
  const Gradient three = linear({{RED, 0}, {GREEN, 0.5f}, {BLUE, 1}});
  const Gradient two = linear({{BLUE, 0}, {RED, 0.25f}});
  const Gradient radial{Gradient::make_stops(evenly(2)), tovu_gfx::RadialGradient{{0, 0}, 10},
                        false, tovu_gfx::SpreadMode::Pad};
  // Two stops at 0.5 make a hard edge, where a single offset has two colours.
  const Gradient hard = linear({{RED, 0}, {BLUE, 0.5f}, {RED, 0.5f}});
  // Paints that cannot be mixed fade out and in through opacity 0 at the midpoint: at 0.25 the
  // first shows at 1 - 2 * 0.25 = 0.5, at 0.75 the second at 2 * 0.75 - 1 = 0.5, and at 0.5 the
  // second is already in place. The 17 offsets come from 9 + 10 stops sharing only 0 and 1; that
  // pair takes the fade too, hence the first gradient's 9 stops. An absent background instead
  // fades the present paint linearly, keeping its colour.
  const Case cases[] = {
      {"blend modes differ, midway", red, blue_multiply, 0.5f, BLUE, 0, -1},
      {"blend modes differ, a quarter", red, blue_multiply, 0.25f, RED, 0.5f, -1},
      {"blend modes differ, three quarters", red, blue_multiply, 0.75f, BLUE, 0.5f, -1},
      {"background added", std::nullopt, red, 0.25f, RED, 0.25f, -1},
      {"background removed", red, std::nullopt, 0.25f, RED, 0.75f, -1},
      {"three and two stops", Paint::gradient(three), Paint::gradient(two), 0.5f, std::nullopt, 1,
       4},
      {"solid into a gradient", red, Paint::gradient(three), 0.5f, std::nullopt, 1, 3},
      {"17 distinct offsets", Paint::gradient(linear(evenly(9))),
       Paint::gradient(linear(evenly(10))), 0.25f, std::nullopt, 0.5f, 9},
      {"hard edge with unequal counts", Paint::gradient(hard), Paint::gradient(two), 0.75f,
       std::nullopt, 0.5f, 2},
      {"two kinds", Paint::gradient(radial), Paint::gradient(linear(evenly(2))), 0.25f,
       std::nullopt, 0.5f, 2},
  };
  for (const Case& c : cases) {
    std::optional<Paint> out = blend_optional_paint(c.a, c.b, c.t);
    ASSERT_TRUE(out) << c.what;
    EXPECT_FLOAT_EQ(out->opacity, c.opacity) << c.what;
    if (c.color) {
      EXPECT_EQ(std::get<Color>(out->source), *c.color) << c.what;
    }
    if (c.stops >= 0) {
      ASSERT_TRUE(gradient_of(*out)) << c.what;
      EXPECT_EQ(gradient_of(*out)->stop_list().size(), static_cast<std::size_t>(c.stops)) << c.what;
    }
  }
  // Three and two stops blend stop by stop over the union of offsets: 0, 0.25, 0.5, 1.
  auto g = blend_gradient(three, two, 0.5f);
  ASSERT_TRUE(g);
  std::vector<float> offsets;
  for (const auto& s : g->stop_list()) offsets.push_back(s.offset);
  EXPECT_EQ(offsets, (std::vector<float>{0, 0.25f, 0.5f, 1}));
  EXPECT_FALSE(blend_optional_paint(std::nullopt, std::nullopt, 0.5f));
}

TEST(StyleBlend, RotationTakesTheShortWayAndZeroScaleBlendsNumbers) {
  const float deg = std::numbers::pi_v<float> / 180;
  // The short way from 170 to -170 degrees is 20 degrees through 180, so half-way is a = cos 180 =
  // -1. The long way would pass through 0 and give +1, while mixing the matrix numbers directly
  // would give about -0.985.
  Transform half =
      blend_transform(Transform::rotate(170 * deg), Transform::rotate(-170 * deg), 0.5f);
  EXPECT_NEAR(half.a, -1, 1e-5);
  EXPECT_NEAR(half.b, 0, 1e-5);

  Transform zero{0, 0, 0, 0, 10, 20};
  // An all-zero matrix has no angle to turn from, so each number blends by itself: a is 0.25 * 2 =
  // 0.5 and e is 10 * 0.75 = 7.5.
  Transform m = blend_transform(zero, Transform::scale(2), 0.25f);
  EXPECT_FLOAT_EQ(m.a, 0.5f);
  EXPECT_FLOAT_EQ(m.d, 0.5f);
  EXPECT_FLOAT_EQ(m.e, 7.5f);
  EXPECT_FLOAT_EQ(m.f, 15);
}

TEST(StyleBlend, ShadowListsFadeUnmatchedEntries) {
  AnimatedProperties a, b;
  a.box_shadows = {BoxShadow{{0, 2}, 4, 0, {0, 0, 0, 0.5f}, false},
                   BoxShadow{{0, 8}, 16, 0, {0, 0, 0, 0.4f}, false}};
  b.box_shadows = {BoxShadow{{0, 4}, 8, 2, {0, 0, 0, 0.5f}, false}};
  b.text_shadows = {TextShadow{1, 1, 2, {0, 0, 0, 0.8f}}};
  AnimatedProperties m = AnimatedProperties::blend(a, b, 0.25f);
  // Shadows pair up by position. The second has no partner, so it keeps its blur of 16 and only
  // its alpha fades, 0.4 * 0.75 = 0.3.
  ASSERT_EQ(m.box_shadows.size(), 2u);
  EXPECT_FLOAT_EQ(m.box_shadows[0].offset.y, 2.5f);
  EXPECT_FLOAT_EQ(m.box_shadows[0].blur, 5);
  EXPECT_FLOAT_EQ(m.box_shadows[0].spread, 0.5f);
  EXPECT_FLOAT_EQ(m.box_shadows[1].color.a, 0.3f) << "fades out";
  EXPECT_FLOAT_EQ(m.box_shadows[1].blur, 16);
  ASSERT_EQ(m.text_shadows.size(), 1u);
  EXPECT_FLOAT_EQ(m.text_shadows[0].color.a, 0.2f) << "fades in";

  BoxShadow inset = a.box_shadows[0];
  inset.inset = true;
  b.box_shadows[0] = inset;
  // A flag has no in-between value, so the pair switches to the second shadow's inset at the
  // midpoint.
  EXPECT_FALSE(AnimatedProperties::blend(a, b, 0.4f).box_shadows[0].inset);
  EXPECT_TRUE(AnimatedProperties::blend(a, b, 0.5f).box_shadows[0].inset);
}

// Random paints, gradients, shadows and transforms at eased progress that overshoots.
struct Random {
  // Every draw advances this one engine, so adding, removing or reordering a draw changes all
  // later cases for a seed. The standard leaves the distributions' algorithms open, so a seed may
  // also give other cases with another standard library.
  std::mt19937 rng;
  explicit Random(unsigned seed) : rng(seed) {}
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  // Both bounds of the distribution are inclusive, hence n - 1; n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  Color color() {
    // A quarter of the colours are fully transparent, which a uniform alpha would hardly ever
    // produce.
    return {uniform(0, 1), uniform(0, 1), uniform(0, 1), below(4) == 0 ? 0.0f : uniform(0, 1)};
  }
  Gradient gradient() {
    int n = 1 + below(10);
    std::vector<GradientStop> stops;
    for (int i = 0; i < n; ++i) stops.push_back({color(), uniform(0, 1)});
    std::sort(stops.begin(), stops.end(), [](auto& x, auto& y) { return x.offset < y.offset; });
    // The stops are already sorted, so lowering the second offset to the first keeps them in
    // order.
    if (below(5) == 0 && n > 1) stops[1].offset = stops[0].offset;  // a hard edge
    tovu_gfx::GradientKind kind =
        tovu_gfx::LinearGradient{{uniform(-50, 50), uniform(-50, 50)}, {uniform(-50, 50), 0}};
    if (below(3) == 1) kind = tovu_gfx::RadialGradient{{uniform(-50, 50), 0}, uniform(0, 40)};
    // This is a second, separate draw that may replace the radial kind, so the shares are 4/9
    // linear, 2/9 radial and 3/9 angular.
    if (below(3) == 2) kind = tovu_gfx::AngularGradient{{0, uniform(-50, 50)}, uniform(-3, 3)};
    return Gradient{Gradient::make_stops(std::move(stops)), kind, false, tovu_gfx::SpreadMode::Pad};
  }
  std::optional<Paint> paint() {
    if (below(5) == 0) return std::nullopt;
    Paint p = below(2) ? Paint::solid(color()) : Paint::gradient(gradient());
    p.opacity = uniform(0, 1);
    if (below(6) == 0) p.blend = BlendMode::Screen;
    return p;
  }
  Transform transform() {
    // One transform in six has a zero first column and so no rotation to read from it. The others
    // may turn by more than a full circle or be mirrored by a negative y scale.
    if (below(6) == 0) return Transform{0, 0, uniform(-1, 1), uniform(-1, 1), 0, 0};
    return Transform::rotate(uniform(-7, 7))
        .then(Transform::scale(uniform(0.1f, 3), uniform(-3, 3)));
  }
  AnimatedProperties props() {
    AnimatedProperties p;
    for (int i = below(4); i > 0; --i) {
      p.box_shadows.push_back({{uniform(-5, 5), uniform(-5, 5)},
                               uniform(0, 20),
                               uniform(-4, 4),
                               color(),
                               below(4) == 0});
    }
    for (int i = below(3); i > 0; --i)
      p.text_shadows.push_back({uniform(-3, 3), uniform(-3, 3), uniform(0, 6), color()});
    p.text_paint = paint().value_or(Paint::solid(color()));
    p.background = paint();
    p.border_paint = paint();
    for (float& r : p.corner_radii) r = uniform(0, 12);
    if (below(2)) p.transform = transform();
    p.opacity = uniform(0, 1);
    p.backdrop_blur = uniform(0, 10);
    return p;
  }
};

void expect_valid(const Color& c, const char* where) {
  for (float v : {c.r, c.g, c.b, c.a}) {
    // NaN fails both comparisons, so this rejects it without a separate check.
    EXPECT_TRUE(v >= 0 && v <= 1) << where << " component " << v;
  }
}

void expect_valid(const std::optional<Paint>& p, const char* where) {
  if (!p) return;
  EXPECT_TRUE(p->opacity >= 0 && p->opacity <= 1) << where << " opacity " << p->opacity;
  if (const auto* c = std::get_if<Color>(&p->source)) expect_valid(*c, where);
  if (const auto* g = gradient_of(*p)) {
    // Starting at 0 also checks the first offset's lower bound. Equal neighbours pass, because
    // hard edges are valid.
    float last = 0;
    for (const auto& s : g->stop_list()) {
      EXPECT_TRUE(s.offset >= last && s.offset <= 1) << where << " offset " << s.offset;
      last = s.offset;
      expect_valid(s.color, where);
    }
    if (const auto* r = std::get_if<tovu_gfx::RadialGradient>(&g->kind)) {
      EXPECT_GE(r->radius, 0) << where;
    }
  }
}

TEST(StyleBlend, RandomBlendsStayValid) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Random r(seed);
    for (int i = 0; i < 400; ++i) {
      AnimatedProperties a = r.props(), b = r.props();
      // Progress beyond 0 to 1 stands for easing that overshoots. Opacity from 0.2 to 0.9 at 1.5
      // would reach 1.25 if it were not limited.
      float t = r.uniform(-0.5f, 1.5f);
      AnimatedProperties m = AnimatedProperties::blend(a, b, t);
      expect_valid(m.background, "background");
      expect_valid(m.border_paint, "border");
      expect_valid(m.text_paint, "text");
      EXPECT_TRUE(m.opacity >= 0 && m.opacity <= 1);
      for (float c : m.corner_radii) EXPECT_GE(c, 0);
      for (const auto& s : m.box_shadows) {
        EXPECT_GE(s.blur, 0);
        expect_valid(s.color, "box shadow");
        // Offsets and spread may be negative or overshoot, so only NaN is refused here, unlike
        // blur and colour.
        EXPECT_FALSE(std::isnan(s.offset.x) || std::isnan(s.offset.y) || std::isnan(s.spread));
      }
      for (const auto& s : m.text_shadows) {
        EXPECT_GE(s.blur, 0);
        expect_valid(s.color, "text shadow");
      }
      if (m.transform) {
        for (float v : {m.transform->a, m.transform->b, m.transform->c, m.transform->d,
                        m.transform->e, m.transform->f}) {
          EXPECT_FALSE(std::isnan(v));
        }
      }
      EXPECT_FALSE(std::isnan(m.backdrop_blur));
      // HasFailure covers the whole test, so the run ends at the first bad case, and the seed,
      // case and progress printed are enough to find it again.
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " case " << i << " t " << t;
        return;
      }

      // The ends come out exactly.
      Color ca = r.color(), cb = r.color();
      // These comparisons are exact, so even the rounding of a colour conversion there and back
      // would fail them. They include transparent colours, whose red, green and blue must survive
      // as well.
      EXPECT_EQ(gradient_blend::blend_color(ca, cb, 0), ca);
      EXPECT_EQ(gradient_blend::blend_color(ca, cb, 1), cb);
      EXPECT_EQ(std::get<Color>(blend_paint(Paint::solid(ca), Paint::solid(cb), 1).source), cb);
    }
  }
}

// A straightforward double-precision decomposition into scale, rotation and shear.
Transform reference_blend(const Transform& m, const Transform& n, double t) {
  struct D {
    double sx, sy, k, th, e, f;
  };
  // The first column gives the angle th and the length sx. Turning the second column back by th
  // leaves the shear k along the first axis and the scale sy across it; a plain quarter turn (0,
  // 1, -1, 0) gives sx = 1, sy = 1, k = 0.
  auto dec = [](const Transform& x) {
    double th = std::atan2(double(x.b), double(x.a));
    double c = std::cos(th), s = std::sin(th);
    return D{
        std::hypot(double(x.a), double(x.b)), x.d * c - x.c * s, x.c * c + x.d * s, th, x.e, x.f};
  };
  D p = dec(m), q = dec(n);
  double d = q.th - p.th;
  // Brings the turn to at most half a circle either way: from 170 to -170 degrees d is -340, which
  // rounds to -1 turn and becomes 20.
  d -= std::round(d / (2 * std::numbers::pi)) * 2 * std::numbers::pi;
  auto l = [t](double a, double b) { return a + t * (b - a); };
  double th = p.th + t * d, sx = l(p.sx, q.sx), sy = l(p.sy, q.sy), k = l(p.k, q.k);
  double c = std::cos(th), s = std::sin(th);
  // Undoes dec: the second column is k along the rotated first axis plus sy along the one
  // perpendicular to it.
  return {float(sx * c),         float(sx * s),      float(k * c - sy * s),
          float(k * s + sy * c), float(l(p.e, q.e)), float(l(p.f, q.f))};
}

TEST(StyleBlend, TransformMatchesADoublePrecisionDecomposition) {
  Random r(7);
  for (int i = 0; i < 2000; ++i) {
    // Here the rotation comes before the shear, so n is not built in the order the decomposition
    // uses. Scales of at least 0.2 keep the matrix invertible, so its first column is never zero
    // and its angle is defined.
    auto make = [&] {
      return Transform::rotate(r.uniform(-3, 3))
          .then(Transform{r.uniform(0.2f, 2), 0, r.uniform(-1, 1), r.uniform(0.2f, 2), 0, 0})
          .then(Transform::translate(r.uniform(-1, 1), r.uniform(-1, 1)));
    };
    // Shear first, then rotate: the decomposition's order.
    Transform m{r.uniform(0.2f, 2), 0, r.uniform(-1, 1), r.uniform(0.2f, 2), r.uniform(-1, 1),
                r.uniform(-1, 1)};
    m = m.then(Transform::rotate(r.uniform(-3, 3)));
    m.e = r.uniform(-1, 1);
    Transform n = make();
    n.e = r.uniform(-1, 1);
    float t = r.uniform(0, 1);
    Transform ours = blend_transform(m, n, t);
    Transform ref = reference_blend(m, n, t);
    // Rotations half a turn apart can go either way: skip the tie.
    double gap =
        std::remainder(std::atan2(double(n.b), double(n.a)) - std::atan2(double(m.b), double(m.a)),
                       2 * std::numbers::pi);
    // std::remainder folds the gap into -π to π, so a near tie shows up at either end. All draws
    // for this case are already made, so skipping it does not shift later ones.
    if (std::fabs(std::fabs(gap) - std::numbers::pi) < 1e-3) continue;
    for (auto [x, y] : {std::pair{ours.a, ref.a},
                        {ours.b, ref.b},
                        {ours.c, ref.c},
                        {ours.d, ref.d},
                        {ours.e, ref.e},
                        {ours.f, ref.f}}) {
      EXPECT_NEAR(x, y, 1e-5) << "case " << i;
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace tovu_ui::style
