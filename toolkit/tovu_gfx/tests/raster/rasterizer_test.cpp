#include "tovu_gfx/raster/rasterizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <span>

#include "raster_test_util.h"
#include "test_support/alloc_counter.h"
#include "tovu_gfx/path/path_builder.h"
#include "tovu_gfx/raster/coverage_byte.h"
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx::raster {
namespace {

using testing::bytes_in;
using testing::check_invariants;
using Bytes = std::vector<std::uint8_t>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
const PixelRect CLIP{-1000, -1000, 1000, 1000};

Path square(float x0, float y0, float x1, float y1, bool clockwise = true) {
  PathBuilder b;
  b.move_to(x0, y0);
  if (clockwise) {
    b.line_to(x1, y0).line_to(x1, y1).line_to(x0, y1);
  } else {
    b.line_to(x0, y1).line_to(x1, y1).line_to(x1, y0);
  }
  return b.close().build();
}

// A path's pixel box, four roundings at once on the AVX2 route, against floor_i32 and ceil_i32
// one by one: whole, half and tiny values either side of zero, signed zeros, values about the
// ends of int32 and past them, infinities and NaN.
TEST(Rasterizer, PixelBoxRoundsEachSideAsFloorAndCeil) {
  const float specials[] = {
      0.0f,          -0.0f,          0.5f,  -0.5f,      1.0f,        -1.0f,      1e-30f,
      -1e-30f,       2.5f,           -2.5f, 8388607.5f, -8388607.5f, 2147483520, -2147483520,
      2147483648.0f, -2147483648.0f, 3e9f,  -3e9f,      INF,         -INF,       NaN};
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> near(-40, 40);
  auto pick = [&] { return rng() % 3 == 0 ? specials[rng() % std::size(specials)] : near(rng); };
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    for (int i = 0; i < 5000; ++i) {
      const Rect r{{pick(), pick()}, {pick(), pick()}};
      const PixelRect want{floor_i32(r.min.x), floor_i32(r.min.y), ceil_i32(r.max.x),
                           ceil_i32(r.max.y)};
      const PixelRect got = pixel_box(r);
      ASSERT_EQ(got.x0, want.x0) << int(route) << " " << r.min.x;
      ASSERT_EQ(got.y0, want.y0) << int(route) << " " << r.min.y;
      ASSERT_EQ(got.x1, want.x1) << int(route) << " " << r.max.x;
      ASSERT_EQ(got.y1, want.y1) << int(route) << " " << r.max.y;
    }
  }
  set_vector_route(chosen);
}

TEST(Rasterizer, WorkedCoverage) {
  Rasterizer r;
  const CoverageBuffer& c =
      r.fill_path(square(0.25f, 0.25f, 1.25f, 1.25f), Transform::IDENTITY, CLIP);
  EXPECT_EQ(c.rect(), (PixelRect{0, 0, 2, 2}));
  EXPECT_EQ(bytes_in(c, c.rect()), (Bytes{143, 48, 48, 16}));

  // A left edge at x = 0.5: the half-covered column rounds 127.5 up.
  r.fill_path(square(0.5f, 0, 3, 1), Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 3, 1}), (Bytes{128, 255, 255}));
  // Counter-clockwise gives the same coverage under either rule.
  r.fill_path(square(0.5f, 0, 3, 1, false), Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 3, 1}), (Bytes{128, 255, 255}));
  EXPECT_EQ(check_invariants(c), "");
}

TEST(Rasterizer, FillRules) {
  auto two_squares = [](bool same_direction, FillRule rule) {
    PathBuilder b;
    Path a = square(0, 0, 4, 1);
    Path o = square(2, 0, 6, 1, same_direction);
    std::vector<PathVerb> verbs = a.verbs();
    verbs.insert(verbs.end(), o.verbs().begin(), o.verbs().end());
    std::vector<Vec2> pts = a.points();
    pts.insert(pts.end(), o.points().begin(), o.points().end());
    Path p = Path::from_parts(verbs, pts);
    p.fill_rule = rule;
    return p;
  };
  struct Case {
    bool same;
    FillRule rule;
    Bytes row;
  };
  const Case cases[] = {
      {true, FillRule::NonZero, {255, 255, 255, 255, 255, 255}},
      {true, FillRule::EvenOdd, {255, 255, 0, 0, 255, 255}},
      {false, FillRule::NonZero, {255, 255, 0, 0, 255, 255}},
      {false, FillRule::EvenOdd, {255, 255, 0, 0, 255, 255}},
  };
  Rasterizer r;
  for (const Case& k : cases) {
    const CoverageBuffer& c = r.fill_path(two_squares(k.same, k.rule), Transform::IDENTITY, CLIP);
    EXPECT_EQ(bytes_in(c, {0, 0, 6, 1}), k.row) << k.same << static_cast<int>(k.rule);
  }
  // Any non-zero rule byte reads as even-odd.
  Path p = two_squares(true, static_cast<FillRule>(7));
  EXPECT_EQ(bytes_in(r.fill_path(p, Transform::IDENTITY, CLIP), {0, 0, 6, 1}),
            (Bytes{255, 255, 0, 0, 255, 255}));
}

TEST(Rasterizer, WindingCoverage) {
  struct Case {
    float a;
    FillRule rule;
    float cov;
  };
  for (Case k : {Case{1.5f, FillRule::EvenOdd, 0.5f}, Case{-0.5f, FillRule::EvenOdd, 0.5f},
                 Case{2.25f, FillRule::EvenOdd, 0.25f}, Case{-1.75f, FillRule::EvenOdd, 0.25f},
                 Case{-2.5f, FillRule::NonZero, 1}, Case{-0.25f, FillRule::NonZero, 0.25f}}) {
    EXPECT_FLOAT_EQ(winding_coverage(k.a, k.rule), k.cov) << k.a;
  }
  EXPECT_EQ(coverage_byte(0.5f), 128);
  EXPECT_EQ(coverage_byte(NaN), 0);
  EXPECT_EQ(coverage_byte(-1.0f), 0);
  EXPECT_EQ(coverage_byte(7.0f), 255);
}

// The branch-free bytes of both rules against the plain ones: every float within 2048 steps
// of each rounding boundary k/255 and (k + 0.5)/255 (the half-up rounding by a sum is off only
// just below 0.5), both signs, moved by whole windings and mirrored for even-odd, past 1, the
// special values and random sums.
TEST(Rasterizer, BranchFreeBytes) {
  std::vector<float> sums = {0.0f,   -0.0f, 1.0f,   -1.0f,       NaN,         -NaN, INF,   -INF,
                             1e-30f, 3e38f, -3e38f, 16777216.0f, 16777217.5f, 2.0f, -2.0f, 1e-45f};
  for (int k = 0; k <= 256; ++k) {
    for (float v : {k / 255.0f, (k + 0.5f) / 255.0f}) {
      float w = v;
      for (int step = 0; step < 2048; ++step) w = std::nextafter(w, -INF);
      for (int step = 0; step < 4096; ++step, w = std::nextafter(w, INF)) {
        sums.push_back(w);
        sums.push_back(-w);
      }
      for (float shift : {-4.0f, -2.0f, 2.0f, 6.0f}) {
        sums.push_back(v + shift);
        sums.push_back(shift - v);
      }
    }
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-3, 3);
  std::uniform_real_distribution<float> far(-1e6f, 1e6f);
  for (int i = 0; i < 20000; ++i) sums.push_back(any(rng));
  for (int i = 0; i < 2000; ++i) sums.push_back(far(rng));
  for (float a : sums) {
    ASSERT_EQ(nonzero_coverage_byte(a), coverage_byte(winding_coverage(a, FillRule::NonZero))) << a;
    ASSERT_EQ(even_odd_coverage_byte(a), coverage_byte(winding_coverage(a, FillRule::EvenOdd)))
        << a;
  }
}

TEST(Rasterizer, ClipEdgesAndOpenSubpaths) {
  Rasterizer r;
  // Past the right edge of the clip: full coverage up to the last column.
  const CoverageBuffer& c = r.fill_path(square(1.5f, 0, 50, 2), Transform::IDENTITY, {0, 0, 6, 2});
  EXPECT_EQ(c.rect(), (PixelRect{1, 0, 6, 2}));
  EXPECT_EQ(bytes_in(c, {0, 0, 6, 1}), (Bytes{0, 128, 255, 255, 255, 255}));
  // Past the left edge: full coverage from column 0.
  r.fill_path(square(-50, 0, 3.5f, 1), Transform::IDENTITY, {0, 0, 6, 1});
  EXPECT_EQ(bytes_in(c, {0, 0, 6, 1}), (Bytes{255, 255, 255, 128, 0, 0}));
  // An open subpath is filled as if closed.
  Path open = PathBuilder().move_to(0, 0).line_to(2, 0).line_to(2, 2).line_to(0, 2).build();
  r.fill_path(open, Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 0, 2, 2}), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(check_invariants(c), "");
}

TEST(Rasterizer, NothingToDraw) {
  Rasterizer r;
  const PixelRect zero{};
  EXPECT_EQ(r.fill_path(Path::from_parts({}, {}), Transform::IDENTITY, CLIP).rect(), zero);
  EXPECT_EQ(r.fill_path(square(2000, 0, 2010, 10), Transform::IDENTITY, CLIP).rect(), zero);
  EXPECT_EQ(r.fill_path(square(0, 0, 10, 10), Transform::IDENTITY, {5, 5, 5, 9}).rect(), zero);
  EXPECT_EQ(r.fill_path(square(NaN, NaN, NaN, NaN), Transform::IDENTITY, CLIP).rect(), zero);
  // A horizontal line and a one-point subpath add nothing.
  const CoverageBuffer& c = r.fill_path(
      PathBuilder().move_to(0, 1).line_to(5, 1).move_to(3, 3).line_to(0, 4).move_to(1, 2).build(),
      Transform::IDENTITY, CLIP);
  for (std::size_t row = 0; row < c.height(); ++row) {
    for (std::size_t i = 0; i < c.width(); ++i) EXPECT_EQ(c.row(row)[i], 0);
  }
  EXPECT_EQ(r.fill_path(Path::from_parts({}, {}), Transform::IDENTITY, CLIP).height(), 0u);
}

TEST(Rasterizer, NonFiniteLinesAreDroppedOneByOne) {
  Rasterizer r;
  // The NaN point spoils its two lines; the rest of the square still draws its edges.
  Path p = Path::from_parts({PathVerb::Move, PathVerb::Line, PathVerb::Line, PathVerb::Line,
                             PathVerb::Line, PathVerb::Line, PathVerb::Close},
                            {{0, 0}, {4, 0}, {4, 4}, {NaN, 2}, {4, 4}, {0, 4}});
  const CoverageBuffer& c = r.fill_path(p, Transform::IDENTITY, CLIP);
  EXPECT_EQ(bytes_in(c, {0, 1, 4, 2}), (Bytes{255, 255, 255, 255}));
  Path inf = Path::from_parts({PathVerb::Move, PathVerb::Line, PathVerb::Line, PathVerb::Line},
                              {{0, 0}, {INF, 0}, {2, 2}, {0, 2}});
  EXPECT_EQ(check_invariants(r.fill_path(inf, Transform::IDENTITY, CLIP)), "");
}

TEST(Rasterizer, HostileCoordinatesStayBounded) {
  Rasterizer r;
  // Huge shapes clamp to the clip.
  const CoverageBuffer& c =
      r.fill_path(square(-3e38f, -3e38f, 3e38f, 3e38f), Transform::IDENTITY, {0, 0, 4, 4});
  EXPECT_EQ(c.rect(), (PixelRect{0, 0, 4, 4}));
  EXPECT_EQ(bytes_in(c, c.rect()), Bytes(16, 255));
  // Under an unbounded clip a huge target is refused rather than allocated.
  EXPECT_EQ(
      r.fill_path(square(-1e9f, -1e9f, 1e9f, 1e9f), Transform::IDENTITY, PixelRect::unbounded())
          .rect(),
      PixelRect{});
  EXPECT_EQ(r.fill_path(square(0, 0, 1e30f, 1e30f), Transform::scale(1e10f), PixelRect::unbounded())
                .rect(),
            PixelRect{});
  // A thin sliver far out still works under the unbounded clip.
  const CoverageBuffer& far =
      r.fill_path(square(2e9f, 0, 2e9f + 256, 1), Transform::IDENTITY, PixelRect::unbounded());
  EXPECT_EQ(far.rect().x1 - far.rect().x0, 256);
}

// The optimised row conversion against the plain one, cell rows taken straight: every length
// 0-67 from unaligned starts, with and without the bitmap of written blocks, both rules, runs
// of zeros and extreme (NaN-free) sums. Into a row of garbage every byte of the span returned
// must be written (fills write over the last fill's bytes); into a zeroed one 0s may be left.
TEST(Rasterizer, RowConversionEqualsPlainRows) {
  constexpr std::size_t BLOCK = Accumulator::BLOCK;
  std::mt19937 rng(67);
  const float extremes[] = {1e30f, -1e30f, 3e38f, -3e38f, 1e-30f, 1e-45f, 16777217.0f, 0.5f / 255};
  auto cell = [&]() -> float {
    const unsigned kind = rng() % 10;
    // Now and then a -0, which the fast route takes for a written cell.
    if (kind < 5) return rng() % 6 == 0 ? -0.0f : 0.0f;
    if (kind < 8) return std::uniform_real_distribution<float>(-2, 2)(rng);
    if (kind < 9) return extremes[rng() % std::size(extremes)];
    return (rng() % 2 ? 1 : -1) * std::ldexp(1.0f, static_cast<int>(rng() % 8));
  };
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      for (std::size_t len = 0; len <= 67; ++len) {
        for (std::size_t start = 0; start < 4; ++start) {
          for (int trial = 0; trial < 4; ++trial) {
            // The span may end short of the output (the rest is carried on), at its end or
            // past it (the accumulator's two extra cells).
            const std::size_t past = std::min<std::size_t>(len, trial > 1 ? trial - 1 : 0);
            const std::size_t width = start + len + (trial == 0 ? rng() % 5 : 0) - past;
            std::vector<float> cells(width + 2 + BLOCK, 0.0f);
            for (std::size_t c = start; c < start + len; ++c) cells[c] = cell();
            const Span span{start, start + len};
            std::vector<std::uint64_t> touched(cells.size() / (BLOCK * 64) + 1, 0);
            for (std::size_t c = 0; c < cells.size(); ++c) {
              if (cells[c] != 0) touched[c / BLOCK / 64] |= 1ULL << (c / BLOCK % 64);
            }
            Bytes plain(width, 0);
            const Span p = convert_row_plain(cells.data(), span, rule, plain);
            const std::uint64_t* const marked = touched.data();
            for (const std::uint64_t* bits : {marked, static_cast<const std::uint64_t*>(nullptr)}) {
              for (bool zeroed : {false, true}) {
                Bytes fast(width, zeroed ? 0 : 0xab);
                const Span f = convert_row(cells.data(), span, rule, fast, bits, zeroed);
                ASSERT_EQ(f, p) << len << " " << start << " " << trial;
                for (std::size_t c = p.first; c < p.second; ++c) {
                  ASSERT_EQ(fast[c], plain[c]) << len << " " << start << " " << trial << " " << c;
                }
              }
            }
          }
        }
      }
    }
  }
  set_vector_route(chosen);
}

TEST(Rasterizer, ClearingLeavesEveryCellAndByteZero) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-5, 90);
  for (int w : {64, 65, 30, 120}) {
    Accumulator acc;
    CoverageBuffer cov;
    for (int round = 0; round < 3; ++round) {
      acc.reset(static_cast<std::uint32_t>(w), 40);
      for (int i = 0; i < 20; ++i) acc.add_line(coord(rng), coord(rng), coord(rng), coord(rng));
      cov.reset({0, 0, w, 40});
      for (std::size_t row = 0; row < 40; ++row) {
        cov.write_row(row, [&](std::span<std::uint8_t> out) {
          return convert_row(acc.row(row), acc.span(row), FillRule::NonZero, out);
        });
      }
    }
    acc.reset(3, 3);
    cov.reset({0, 0, 3, 3});
    for (float v : acc.cells()) ASSERT_EQ(v, 0.0f) << w;
    for (std::uint8_t v : cov.data()) ASSERT_EQ(v, 0) << w;
  }
}

// Rows written over the last use's bytes: whatever the new spans leave out is cleared, on the
// same width (rows keep their place) and on a new one, growing and shrinking, and a use cut
// short is cleared by the next reset.
TEST(Rasterizer, RowsWrittenOverLeaveNoStaleBytes) {
  struct Use {
    PixelRect rect;
    std::size_t first, end;  // every row's span, filled with its row number + 1
    bool all_rows = true;
  };
  const Use uses[] = {
      {{0, 0, 20, 6}, 2, 18}, {{0, 0, 20, 6}, 5, 9},        {{0, 0, 20, 6}, 0, 0},
      {{0, 0, 20, 8}, 0, 20}, {{3, 1, 23, 5}, 10, 12},      {{0, 0, 20, 9}, 1, 3},
      {{0, 0, 12, 9}, 4, 12}, {{0, 0, 12, 3}, 0, 5},        {{0, 0, 12, 4}, 2, 11, false},
      {{0, 0, 12, 4}, 6, 7},  {{0, 0, 12, 4}, 0, 12, false}};
  CoverageBuffer c;
  for (std::size_t u = 0; u < std::size(uses); ++u) {
    const Use& use = uses[u];
    c.reset_for_rows(use.rect);
    for (std::size_t r = 0; r < c.height(); ++r) {
      if (!use.all_rows && r % 2 == 1) continue;
      c.write_row_over(r, [&](std::span<std::uint8_t> out, bool) {
        std::fill(out.begin() + use.first, out.begin() + use.end, std::uint8_t(r + 1));
        return Span{use.first, use.end};
      });
    }
    if (!use.all_rows) continue;
    ASSERT_EQ(check_invariants(c), "") << u;
    for (std::size_t r = 0; r < c.height(); ++r) {
      for (std::size_t i = use.first; i < use.end; ++i) ASSERT_EQ(c.row(r)[i], r + 1) << u;
    }
  }
  c.reset({0, 0, 12, 4});
  for (std::uint8_t v : c.data()) ASSERT_EQ(v, 0);
}

// Whole rows written after uses of every kind, narrow and wide, growing and shrinking: the
// bytes past the new rows that a wide last use left are cleared, and a later reset finds every
// byte outside the spans 0.
TEST(Rasterizer, WholeRowsAfterAnyUseLeaveNoStaleBytes) {
  std::mt19937 rng(3);
  CoverageBuffer c;
  for (int use = 0; use < 300; ++use) {
    const PixelRect rect{0, 0, 1 + std::int32_t(rng() % 150), 1 + std::int32_t(rng() % 12)};
    const std::size_t w = std::size_t(rect.x1);
    switch (rng() % 3) {
      case 0:  // spans somewhere in each row
        c.reset(rect);
        for (std::size_t r = 0; r < c.height(); ++r) {
          const std::size_t a = rng() % w, b = a + rng() % (w - a + 1);
          c.write_row(r, [&](std::span<std::uint8_t> out) {
            std::fill(out.begin() + a, out.begin() + b, std::uint8_t(1 + rng() % 255));
            return Span{a, b};
          });
        }
        break;
      case 1:  // rows written over, some left out
        c.reset_for_rows(rect);
        for (std::size_t r = 0; r < c.height(); r += 1 + rng() % 2) {
          const std::size_t a = rng() % w, b = a + rng() % (w - a + 1);
          c.write_row_over(r, [&](std::span<std::uint8_t> out, bool) {
            std::fill(out.begin() + a, out.begin() + b, std::uint8_t(1 + rng() % 255));
            return Span{a, b};
          });
        }
        break;
      default: {  // whole rows
        c.reset_for_whole_rows(rect);
        std::span<std::uint8_t> bytes = c.rows_mut();
        for (std::uint8_t& b : bytes) b = std::uint8_t(rng() % 256);
        ASSERT_EQ(check_invariants(c), "") << use;
      }
    }
  }
  c.reset({0, 0, 1, 1});
  for (std::uint8_t v : c.data()) ASSERT_EQ(v, 0);
}

// Rows copied from the one above over the last use's bytes: spans covering most of the row
// (copied whole rows at a time) and narrow ones (copied span by span), over rows the last use
// filled whole, left unwritten or spanned elsewhere.
TEST(Rasterizer, CopiedRowsLeaveNoStaleBytes) {
  const Span firsts[] = {{0, 100}, {10, 90}, {40, 44}, {0, 0}, {95, 100}};
  for (const Span& last : firsts) {
    for (const Span& now : {Span{3, 97}, Span{20, 80}, Span{50, 52}, Span{0, 100}}) {
      for (std::size_t first : {std::size_t{1}, std::size_t{4}}) {
        CoverageBuffer c;
        c.reset_for_rows({0, 0, 100, 12});
        for (std::size_t r = 0; r < 12; ++r) {
          if (r % 5 == 4) continue;  // left stale
          c.write_row_over(r, [&](std::span<std::uint8_t> out, bool) {
            std::fill(out.begin() + last.first, out.begin() + last.second, std::uint8_t(7));
            return last;
          });
        }
        c.reset_for_rows({0, 0, 100, 12});
        for (std::size_t r = 0; r < first; ++r) {
          c.write_row_over(r, [&](std::span<std::uint8_t> out, bool) {
            for (std::size_t i = now.first; i < now.second; ++i) out[i] = std::uint8_t(i + 1);
            return now;
          });
        }
        c.copy_rows_over(first, 12, first - 1);
        ASSERT_EQ(check_invariants(c), "") << last.first << " " << now.first << " " << first;
        for (std::size_t r = 0; r < 12; ++r) {
          ASSERT_EQ(c.span(r), now);
          for (std::size_t i = now.first; i < now.second; ++i) ASSERT_EQ(c.row(r)[i], i + 1);
        }
      }
    }
  }
}

// The accumulator's AVX2 build against the plain one: the same cells, bit for bit, for lines
// inside, across and outside the grid, on narrow and wide grids.
TEST(Rasterizer, EveryVectorRouteAccumulatesTheSameCells) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    std::mt19937 rng(31);
    for (std::uint32_t w : {0u, 1u, 7u, 30u, 67u, 300u}) {
      std::uniform_real_distribution<float> coord(-20, float(w) + 20);
      Accumulator acc[2];
      for (int r = 0; r < 2; ++r) {
        set_vector_route(r == 0 ? VectorRoute::Plain : route);
        acc[r].reset(w, 40);
      }
      set_vector_route(chosen);
      for (int i = 0; i < 200; ++i) {
        const float x0 = coord(rng), y0 = coord(rng) * 0.5f, x1 = coord(rng),
                    y1 = coord(rng) * 0.5f;
        for (Accumulator& a : acc) a.add_line(x0, y0, x1, y1);
      }
      // Polylines in one call on the route, against their lines one by one on the plain route.
      Accumulator lines, polyline;
      set_vector_route(VectorRoute::Plain);
      lines.reset(w, 40);
      set_vector_route(route);
      polyline.reset(w, 40);
      set_vector_route(chosen);
      for (std::size_t n = 0; n < 12; ++n) {
        std::vector<Vec2> pts(n);
        for (Vec2& p : pts) p = {coord(rng), coord(rng) * 0.5f};
        if (n > 2 && n % 3 == 0) pts.back() = pts.front();  // closed already
        polyline.add_polyline(pts.data(), n, 1.5f, -2.25f);
        for (std::size_t i = 0; n > 0 && i < n; ++i) {
          const Vec2 a = pts[i], b = pts[(i + 1) % n];
          if (i + 1 == n && a.x == b.x && a.y == b.y) continue;
          lines.add_line(a.x - 1.5f, a.y + 2.25f, b.x - 1.5f, b.y + 2.25f);
        }
      }
      for (std::size_t row = 0; row < 40; ++row) {
        ASSERT_EQ(acc[0].span(row), acc[1].span(row)) << int(route) << " width " << w;
        ASSERT_EQ(0, std::memcmp(acc[0].row(row), acc[1].row(row), (w + 2) * sizeof(float)))
            << int(route) << " width " << w << " row " << row;
        ASSERT_EQ(lines.span(row), polyline.span(row)) << int(route) << " width " << w;
        ASSERT_EQ(0, std::memcmp(lines.row(row), polyline.row(row), (w + 2) * sizeof(float)))
            << int(route) << " polyline, width " << w << " row " << row;
      }
    }
  }
  EXPECT_EQ(vector_route(), chosen);
}

// Vertical lines take a shortcut through their whole rows, and long steep ones are walked
// eight rows at a time: the same cells, spans and written blocks as the row-by-row walk, at
// integer, fractional, clamped and signed-zero columns, slopes either side of one and of two,
// runs into the grid's edges, ends on and between rows, both directions, under every route.
TEST(Rasterizer, VerticalAndSteepLinesMatchTheRowByRowWalk) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    std::mt19937 rng(77);
    for (std::uint32_t w : {1u, 7u, 30u, 67u, 300u, 1100u}) {
      const float W = static_cast<float>(w);
      const float columns[] = {-0.0f, 0.0f, 0.5f, 1.0f, 3.25f, W - 0.5f, W, W + 2, -3, NaN};
      std::uniform_real_distribution<float> row(-5, 45);
      std::uniform_real_distribution<float> col(-2, W + 2);
      Accumulator fast, plain;
      plain.use_plain_lines(true);
      fast.reset(w, 40);
      plain.reset(w, 40);
      for (int i = 0; i < 400; ++i) {
        float x = i < 200 ? columns[i % std::size(columns)] : col(rng);
        float y0 = row(rng), y1 = row(rng);
        if (i % 4 == 1) y0 = std::round(y0);
        if (i % 4 == 2) y1 = std::round(y1);
        // Lines left of the grid are clamped onto its left edge: vertical there too.
        float x1 = i % 5 == 4 ? x - 7 : x;
        fast.add_line(x, y0, x1, y1);
        plain.add_line(x, y0, x1, y1);
      }
      // Slanted lines of the listed slopes and of random ones up to `most`.
      auto slanted = [&](std::span<const float> slopes, float most) {
        std::uniform_real_distribution<float> slope(-most, most);
        for (int i = 0; i < 400; ++i) {
          const float s = i % 3 == 0 ? slopes[i % slopes.size()] : slope(rng);
          float x = i % 4 == 0 ? columns[i % std::size(columns)] : col(rng);
          float y0 = row(rng), y1 = row(rng);
          if (i % 5 == 1) y0 = std::round(y0);
          if (i % 5 == 2) y1 = std::round(y1);
          const float x1 = x + s * (y1 - y0);
          fast.add_line(x, y0, x1, y1);
          plain.add_line(x, y0, x1, y1);
        }
      };
      const float slopes[] = {1.0f, -1.0f, 0.99999994f, 1.0000001f, 0.5f, -0.001f, 1e-30f};
      slanted(slopes, 1.05f);
      // Slopes past one, to two and a little beyond: rows of three and four cells, near the
      // grid's right edge too.
      const float steep[] = {2.0f, -2.0f, 2.0000002f, 1.0000001f, 1.5f, -1.25f};
      slanted(steep, 2.1f);
      for (std::size_t r = 0; r < 40; ++r) {
        ASSERT_EQ(fast.span(r), plain.span(r)) << int(route) << " width " << w << " row " << r;
        ASSERT_EQ(0, std::memcmp(fast.row(r), plain.row(r), (w + 2) * sizeof(float)))
            << int(route) << " width " << w << " row " << r;
        ASSERT_EQ(0, std::memcmp(fast.touched_row(r), plain.touched_row(r),
                                 ((w + 2 + Accumulator::BLOCK - 1) / Accumulator::BLOCK + 63) / 64 *
                                     sizeof(std::uint64_t)))
            << int(route) << " width " << w << " row " << r;
      }
    }
  }
  set_vector_route(chosen);
}

// Polylines of short steps, as flattened glyphs are, walked eight lines at a time on AVX2:
// the same cells, spans and written blocks as every line walked alone. Steps within one, two
// and three rows and cell columns, ends on the grid's edges, on whole rows and columns, past
// the grid, non-finite, and every polyline length to 67 (the eight-line batches' tails, and
// fewer and more points than rows). Widths 30 and 31 lie either side of the widest grid whose
// rows mark their cells in one 32-bit mask each.
TEST(Rasterizer, ShortLinesMatchTheLineByLineWalk) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    std::mt19937 rng(404);
    for (std::uint32_t w : {1u, 3u, 9u, 17u, 30u, 31u, 40u, 70u, 300u, 1100u}) {
      const float W = static_cast<float>(w), H = 24;
      Accumulator fast, plain;
      plain.use_plain_lines(true);
      std::uniform_real_distribution<float> unit(0, 1);
      auto special = [&](float v, float size) -> float {
        switch (rng() % 12) {
          case 0:
            return 0;
          case 1:
            return size;
          case 2:
            return std::round(v);
          case 3:
            return -0.0f;
          case 4:
            return size + 0.5f;
          case 5:
            return -0.25f;
          case 6:
            return rng() % 8 == 0 ? NaN : (rng() % 2 ? INF : v);
          default:
            return v;
        }
      };
      // A line ending on the right edge is split there, at a height that rounds away from its
      // end (0.346161306 + (1.51297104 - 0.346161306) is 1.51297116 in floats); on the left
      // edge it is not split.
      const std::vector<Vec2> edges = {{W - 0.7f, 0.346161306f},
                                       {W, 1.51297104f},
                                       {W - 0.2f, 3},
                                       {0, 1.51297104f},
                                       {0.7f, 0.346161306f},
                                       {0, 0},
                                       {W, 0},
                                       {W - 0.5f, 24},
                                       {0.25f, 23.5f}};
      // A fresh grid for each length, so that every written block shows.
      for (std::size_t n = 0; n <= 67; ++n) {
        fast.reset(w, 24);
        plain.reset(w, 24);
        if (n == 0) {
          fast.add_polyline(edges.data(), edges.size(), 0, 0);
          plain.add_polyline(edges.data(), edges.size(), 0, 0);
        }
        for (int trial = 0; trial < 8; ++trial) {
          std::vector<Vec2> pts(n);
          const float step = trial < 4 ? 0.6f : trial < 6 ? 1.5f : 3.5f;
          Vec2 at{unit(rng) * W, unit(rng) * H};
          for (Vec2& p : pts) {
            at = {std::clamp(at.x + (unit(rng) - 0.5f) * 2 * step, -1.0f, W + 1),
                  std::clamp(at.y + (unit(rng) - 0.5f) * 2 * step, -1.0f, H + 1)};
            p = trial % 2 ? Vec2{special(at.x, W), special(at.y, H)} : at;
            if (rng() % 7 == 0) p.y = std::floor(p.y);  // on a row boundary
          }
          // Origins shift every point by an amount that is exact or rounds.
          const float ox = trial / 2 % 2 ? -0.375f : 0.0f, oy = trial % 4 == 3 ? 0.1f : 0.0f;
          fast.add_polyline(pts.data(), n, ox, oy);
          plain.add_polyline(pts.data(), n, ox, oy);
        }
        for (std::size_t r = 0; r < 24; ++r) {
          ASSERT_EQ(fast.span(r), plain.span(r)) << int(route) << " width " << w << " n " << n;
          ASSERT_EQ(0, std::memcmp(fast.row(r), plain.row(r), (w + 2) * sizeof(float)))
              << int(route) << " width " << w << " n " << n << " row " << r;
          ASSERT_EQ(0, std::memcmp(fast.touched_row(r), plain.touched_row(r),
                                   ((w + 2 + Accumulator::BLOCK - 1) / Accumulator::BLOCK + 63) /
                                       64 * sizeof(std::uint64_t)))
              << int(route) << " width " << w << " n " << n << " row " << r;
        }
      }
    }
  }
  set_vector_route(chosen);
}

// Random polygons, lines crossing every edge of the target and each other.
Path random_polygon(std::mt19937& rng, int points, float lo, float hi) {
  std::uniform_real_distribution<float> coord(lo, hi);
  PathBuilder b;
  b.move_to(coord(rng), coord(rng));
  for (int i = 1; i < points; ++i) b.line_to(coord(rng), coord(rng));
  b.close();
  if (rng() % 3 == 0)
    b.move_to(coord(rng), coord(rng)).quad_to(coord(rng), coord(rng), coord(rng), coord(rng));
  return b.build();
}

// Shapes whose rows repeat: rectangles, rounded rectangles and staircases, several to a path,
// edges on and between pixel columns, some past the clip.
Path random_upright_shape(std::mt19937& rng, float lo, float hi) {
  std::uniform_real_distribution<float> coord(lo, hi);
  auto snap = [&](float v) { return rng() % 2 ? std::round(v) : v; };
  PathBuilder b;
  for (int part = 1 + static_cast<int>(rng() % 3); part > 0; --part) {
    const float x0 = snap(coord(rng)), y0 = snap(coord(rng)), x1 = snap(coord(rng)),
                y1 = snap(coord(rng));
    switch (rng() % 3) {
      case 0:
        b.move_to(x0, y0).line_to(x1, y0).line_to(x1, y1).line_to(x0, y1).close();
        break;
      case 1: {
        const Rect r{{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}};
        b.add_rounded_rect(RoundedRect::make(r, coord(rng) * 0.1f));
        break;
      }
      default: {
        // Steps down the right side, back up a vertical left side.
        b.move_to(x0, y0);
        float x = x0, y = y0;
        for (int step = 0; step < 4; ++step) {
          x = snap(x + coord(rng) * 0.2f);
          b.line_to(x, y);
          y = snap(y + std::fabs(coord(rng)) * 0.2f + 1);
          b.line_to(x, y);
        }
        b.line_to(x0, y).close();
        break;
      }
    }
  }
  return b.build();
}

// Paths from `make_path` over `trials` clips from `clip_of`, optimised routes against plain.
template <class MakePath, class ClipOf>
void expect_rows_equal_plain(int trials, MakePath&& make_path, ClipOf&& clip_of) {
  Rasterizer fast;
  Rasterizer plain;
  plain.use_plain_routes(true);
  std::mt19937 rule(3);
  for (int i = 0; i < trials; ++i) {
    Path p = make_path();
    p.fill_rule = rule() % 2 ? FillRule::EvenOdd : FillRule::NonZero;
    const PixelRect clip = clip_of();
    const CoverageBuffer& a = fast.fill_path(p, Transform::IDENTITY, clip);
    const CoverageBuffer& b = plain.fill_path(p, Transform::IDENTITY, clip);
    ASSERT_EQ(a.rect(), b.rect());
    for (std::size_t r = 0; r < a.height(); ++r) {
      ASSERT_EQ(a.span(r), b.span(r)) << i << " row " << r;
      ASSERT_EQ(0, std::memcmp(a.row(r), b.row(r), a.width())) << i << " row " << r;
    }
    ASSERT_EQ(check_invariants(a), "") << i;
  }
}

// The optimised rows leave the grid cleared behind them and the next reset takes it as it is;
// the plain rows leave it for the reset to clear. One rasterizer switching between them, over
// tiny (column grids, rows written whole), narrow and wide targets, against a plain one.
TEST(Rasterizer, GridClearedByTheRowsOrTheResetAlike) {
  std::mt19937 rng(909);
  Rasterizer switching;
  Rasterizer plain;
  plain.use_plain_routes(true);
  for (int i = 0; i < 300; ++i) {
    switching.use_plain_routes(rng() % 3 == 0);
    const float sizes[] = {20.0f, 60.0f, 400.0f};
    const float hi = sizes[rng() % 3];
    Path p = rng() % 2 ? random_polygon(rng, 3 + static_cast<int>(rng() % 9), -10, hi)
                       : random_upright_shape(rng, -10, hi);
    const PixelRect clip{0, 0, 20 + static_cast<int>(rng() % 380), 80};
    const CoverageBuffer& a = switching.fill_path(p, Transform::IDENTITY, clip);
    const CoverageBuffer& b = plain.fill_path(p, Transform::IDENTITY, clip);
    ASSERT_EQ(a.rect(), b.rect()) << i;
    for (std::size_t r = 0; r < a.height(); ++r) {
      ASSERT_EQ(a.span(r), b.span(r)) << i << " row " << r;
      ASSERT_EQ(0, std::memcmp(a.row(r), b.row(r), a.width())) << i << " row " << r;
    }
    ASSERT_EQ(check_invariants(a), "") << i;
  }
}

// A row that only adds blocks to the row above it (the same span and first cell, the cells of
// the shared blocks alike) is not a repeat: a notch starting inside a wide bar, in the first
// bitmap word and past it.
TEST(Rasterizer, RowsWithMoreWrittenBlocksDoNotRepeat) {
  for (float notch : {100.0f, 1500.0f}) {
    PathBuilder b;
    b.move_to(0, 0).line_to(1990, 0).line_to(1990, 20).line_to(0, 20).close();
    // A speck past the bar, so that the bar's right edge lies inside the target.
    b.move_to(1994, 0).line_to(1995, 0).line_to(1995, 1).close();
    b.move_to(notch, 10).line_to(notch, 20).line_to(notch + 10.5f, 20).line_to(notch + 10.5f, 10);
    b.close();
    ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
        1, [&] { return b.build(); },
        [] {
          return PixelRect{0, 0, 2000, 20};
        }))
        << notch;
  }
}

// Under every vector route (the row conversion and the accumulator have AVX2 builds).
TEST(Rasterizer, OptimisedRowsEqualPlainRows) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    std::mt19937 rng(2024);
    auto polygon = [&](int points, float lo, float hi) {
      return [&rng, points, lo, hi] {
        return random_polygon(rng, 3 + static_cast<int>(rng() % unsigned(points)), lo, hi);
      };
    };
    ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
        300, polygon(12, -20, 140),
        [&] {
          return PixelRect{static_cast<int>(rng() % 30), static_cast<int>(rng() % 30),
                           70 + static_cast<int>(rng() % 60), 120};
        }))
        << "route " << int(route);
    // Targets wider than one bitmap word of cell blocks (64 × 16 cells), so the search for the
    // next written block crosses words.
    ASSERT_NO_FATAL_FAILURE(
        expect_rows_equal_plain(40, polygon(6, -50, 2600),
                                [&] {
                                  return PixelRect{static_cast<int>(rng() % 30), 0,
                                                   1100 + static_cast<int>(rng() % 1500), 60};
                                }))
        << "route " << int(route);
    // One width again and again (the clip's, which the polygons overrun), the height and the
    // spans changing: each fill writes over the last one's rows.
    ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(200, polygon(8, -20, 160),
                                                    [&] {
                                                      return PixelRect{
                                                          10, static_cast<int>(rng() % 40), 110,
                                                          50 + static_cast<int>(rng() % 90)};
                                                    }))
        << "route " << int(route);
    // Repeated rows, narrow and wide.
    ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
        200, [&] { return random_upright_shape(rng, -10, 100); },
        [&] {
          return PixelRect{static_cast<int>(rng() % 20), static_cast<int>(rng() % 20),
                           40 + static_cast<int>(rng() % 60), 100};
        }))
        << "route " << int(route);
    ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
        30, [&] { return random_upright_shape(rng, -30, 1500); },
        [&] {
          return PixelRect{0, 0, 1100 + static_cast<int>(rng() % 400), 80};
        }))
        << "route " << int(route);
  }
  set_vector_route(chosen);
}

// Glyph-like outlines: one to three closed contours of quads and cubics in a small box, some
// wound the other way, as text at small sizes gives them.
Path random_glyph(std::mt19937& rng, float size) {
  std::uniform_real_distribution<float> coord(0, size);
  PathBuilder b;
  for (int contour = 1 + static_cast<int>(rng() % 3); contour > 0; --contour) {
    b.move_to(coord(rng), coord(rng));
    for (int seg = 2 + static_cast<int>(rng() % 10); seg > 0; --seg) {
      switch (rng() % 4) {
        case 0:
          b.line_to(coord(rng), coord(rng));
          break;
        case 3:
          b.cubic_to(coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng));
          break;
        default:
          b.quad_to(coord(rng), coord(rng), coord(rng), coord(rng));
          break;
      }
    }
    b.close();
  }
  return b.build();
}

// Long thin shapes: slivers a fraction of a pixel to two pixels wide, upright, leaning or
// curved, over hundreds of rows; targets wider than a block clear and one bitmap word.
Path random_thin_shape(std::mt19937& rng, float width, float height) {
  std::uniform_real_distribution<float> across(-20, width + 20), down(-20, height + 20);
  std::uniform_real_distribution<float> thickness(0.05f, 2.0f), lean(-1.5f, 1.5f);
  PathBuilder b;
  for (int part = 1 + static_cast<int>(rng() % 3); part > 0; --part) {
    const float x = across(rng), y0 = down(rng), y1 = down(rng), t = thickness(rng);
    const float dx = rng() % 3 == 0 ? 0.0f : lean(rng) * std::fabs(y1 - y0) * 0.2f;
    if (rng() % 4 == 0) {
      // A thin crescent: two curves a little apart.
      const float bow = lean(rng) * 30;
      b.move_to(x, y0).quad_to(x + bow, (y0 + y1) / 2, x + dx, y1);
      b.line_to(x + dx + t, y1).quad_to(x + bow + t, (y0 + y1) / 2, x + t, y0).close();
    } else {
      b.move_to(x, y0).line_to(x + dx, y1).line_to(x + dx + t, y1).line_to(x + t, y0).close();
    }
  }
  return b.build();
}

// The rows of curved and thin paths against the plain routes under every vector route, both
// fill rules, with clips cutting through them.
TEST(Rasterizer, CurvedAndThinPathsEqualPlainRows) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    std::mt19937 rng(77);
    ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
        400, [&] { return random_glyph(rng, 6 + static_cast<float>(rng() % 40)); },
        [&] {
          return PixelRect{static_cast<int>(rng() % 8) - 2, static_cast<int>(rng() % 8) - 2,
                           6 + static_cast<int>(rng() % 40), 6 + static_cast<int>(rng() % 40)};
        }))
        << "route " << int(route);
    for (int width : {30, 70, 200, 1100}) {
      ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
          60, [&] { return random_thin_shape(rng, static_cast<float>(width), 400); },
          [&] {
            return PixelRect{static_cast<int>(rng() % 10), static_cast<int>(rng() % 10),
                             width - static_cast<int>(rng() % 10),
                             400 - static_cast<int>(rng() % 60)};
          }))
          << "route " << int(route) << " width " << width;
    }
  }
  set_vector_route(chosen);
}

// Tiny targets' cells laid out a column at a time and converted eight rows at once (AVX2): every
// width that layout takes and the first two past it, heights either side of whole groups of
// eight, one rasterizer for all of them. Polygons past every edge (rows carrying their coverage
// on to the right edge, rows starting left of the target), glyph outlines, upright shapes
// (vertical sides' whole rows added down a column at once), and huge coordinates for sums far
// from 0 to 1, against the plain routes.
TEST(Rasterizer, ColumnGridsEqualPlainRows) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    std::mt19937 rng(31);
    for (int width = 1; width <= 33; ++width) {
      for (int height : {1, 7, 8, 9, 16, 23, 41}) {
        const float hi = static_cast<float>(std::max(width, height)) + 8;
        const PixelRect clip{3, 2, 3 + width, 2 + height};
        ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
            8,
            [&] {
              switch (rng() % 4) {
                case 0:
                  return random_polygon(rng, 3 + static_cast<int>(rng() % 12), -4, hi);
                case 1:
                  return random_glyph(rng, hi);
                case 2:
                  return random_upright_shape(rng, -4, hi);
                default:
                  return random_polygon(rng, 3 + static_cast<int>(rng() % 5), -1e5f, 1e5f);
              }
            },
            [&] { return clip; }))
            << "route " << int(route) << " width " << width << " height " << height;
      }
    }
  }
  set_vector_route(chosen);
}

// Stems of tiny targets, which the column grids' batches leave to a walk of their own: on
// the left edge (a zero of either sign), on and between cell borders, just inside and on the
// right edge, from and to whole and partial rows, down and up, against the plain routes.
TEST(Rasterizer, ColumnGridStemsEqualPlainRows) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    for (int width : {5, 31}) {
      const float w = static_cast<float>(width);
      const float xs[] = {-0.0f, 0, 1, 2.5f, w - 1e-3f, w};
      const float ys[][2] = {{0, 9}, {0.25f, 0.75f}, {1.5f, 3.25f}, {2, 5}, {0.4f, 8.2f}, {3, 9}};
      std::vector<Path> paths;
      for (float x : xs) {
        for (const auto& y : ys) {
          for (bool down : {true, false}) {
            const float top = down ? y[0] : y[1], bottom = down ? y[1] : y[0];
            paths.push_back(PathBuilder()
                                .move_to(x, top)
                                .line_to(x, bottom)
                                .line_to(x + 0.6f, bottom + 0.3f)
                                .line_to(x + 0.6f, top)
                                .close()
                                .build());
          }
        }
      }
      std::size_t next = 0;
      ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
          static_cast<int>(paths.size()), [&] { return paths[next++]; },
          [&] {
            return PixelRect{0, 0, width, 9};
          }))
          << "route " << int(route) << " width " << width;
    }
  }
  set_vector_route(chosen);
}

// A tiny target's rows marked past their 32nd cell: lines into the right edge of a 31-wide
// grid whose walk reaches the edge a row early (rounding), so that a last row of theirs starts
// on it and marks cell 32. Their rows keep spans of their own, against the plain routes.
TEST(Rasterizer, ColumnGridRowsMarkedPastTheMaskEqualPlainRows) {
  const Vec2 starts_and_ends[][2] = {{{30.9999065f, 0.518597662f}, {31, 11.2131252f}},
                                     {{30.9996147f, 0.00936195906f}, {31, 17.0147934f}},
                                     {{30.9594612f, 0.356526077f}, {31, 10.0013227f}},
                                     {{30.9997749f, 0.855289221f}, {31, 16.4673004f}}};
  std::vector<Path> paths;
  for (const auto& line : starts_and_ends) {
    // Down the line and back by the left side, and the same the other way round.
    for (bool down : {true, false}) {
      PathBuilder b;
      b.move_to(0.5f, 19.5f);
      if (down) {
        b.line_to(line[0].x, line[0].y).line_to(line[1].x, line[1].y);
      } else {
        b.line_to(line[1].x, line[1].y).line_to(line[0].x, line[0].y);
      }
      paths.push_back(b.close().build());
    }
  }
  std::size_t next = 0;
  ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
      static_cast<int>(paths.size()), [&] { return paths[next++]; },
      [] {
        return PixelRect{0, 0, 31, 20};
      }));
}

// Vertical sides and short steps over the same rows, in paths and straight into the grid:
// steps before, between and after the sides, on their columns or apart, sides sharing rows
// and columns, each in a polyline of its own or in one with the steps (the eight-line
// batches, a side among a batch's lanes).
std::vector<std::vector<Vec2>> random_sides_and_steps(std::mt19937& rng, float width,
                                                      float height) {
  std::uniform_real_distribution<float> unit(0, 1);
  const float columns[] = {0.5f, 2, 2.25f, width * 0.5f, width - 1.5f};
  std::vector<std::vector<Vec2>> out;
  for (int part = 1 + static_cast<int>(rng() % 4); part > 0; --part) {
    std::vector<Vec2> pts;
    Vec2 at{rng() % 2 ? columns[rng() % std::size(columns)] : unit(rng) * width,
            unit(rng) * height};
    for (int i = 2 + static_cast<int>(rng() % 30); i > 0; --i) {
      pts.push_back(at);
      if (rng() % 4 == 0) {
        // A side of three rows or more, down or up.
        const float run = 3 + unit(rng) * height * 0.6f;
        at.y = std::clamp(at.y + (rng() % 2 ? run : -run), -1.0f, height + 1);
      } else {
        at = {std::clamp(at.x + (unit(rng) - 0.5f) * 3, -1.0f, width + 1),
              std::clamp(at.y + (unit(rng) - 0.5f) * 3, -1.0f, height + 1)};
        if (rng() % 3 == 0) at.x = columns[rng() % std::size(columns)];
      }
    }
    out.push_back(std::move(pts));
  }
  return out;
}

// Vertical sides' whole rows kept aside and written when a line reaches them or at the end:
// the same cells, spans and written blocks as every row written at once. Then whole fills,
// whose rows repeating the one above keep theirs unwritten, against the plain routes.
TEST(Rasterizer, VerticalRowsKeptAsideMatchTheRowByRowWalk) {
  const VectorRoute chosen = vector_route();
  for (VectorRoute route : {VectorRoute::Plain, VectorRoute::Sse2, VectorRoute::Avx2}) {
    if (!vector_route_supported(route)) continue;
    set_vector_route(route);
    std::mt19937 rng(1207);
    for (std::uint32_t w : {6u, 30u, 70u, 300u}) {
      constexpr std::uint32_t H = 40;
      for (int trial = 0; trial < 60; ++trial) {
        const auto polylines = random_sides_and_steps(rng, static_cast<float>(w), H);
        Accumulator kept, plain;
        plain.use_plain_lines(true);
        kept.reset(w, H);
        plain.reset(w, H);
        kept.defer_vertical_rows(true);
        for (const std::vector<Vec2>& pts : polylines) {
          if (trial % 3 == 0) {
            // Line by line, outside the batches.
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
              kept.add_line(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
              plain.add_line(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
            }
          } else {
            kept.add_polyline(pts.data(), pts.size(), 0, 0);
            plain.add_polyline(pts.data(), pts.size(), 0, 0);
          }
        }
        kept.settle(true);
        for (std::size_t r = 0; r < H; ++r) {
          ASSERT_EQ(kept.span(r), plain.span(r)) << int(route) << " width " << w << " row " << r;
          ASSERT_EQ(0, std::memcmp(kept.row(r), plain.row(r), (w + 2) * sizeof(float)))
              << int(route) << " width " << w << " trial " << trial << " row " << r;
          ASSERT_EQ(0, std::memcmp(kept.touched_row(r), plain.touched_row(r),
                                   ((w + 2 + Accumulator::BLOCK - 1) / Accumulator::BLOCK + 63) /
                                       64 * sizeof(std::uint64_t)))
              << int(route) << " width " << w << " row " << r;
        }
      }
      ASSERT_NO_FATAL_FAILURE(expect_rows_equal_plain(
          60,
          [&] {
            PathBuilder b;
            for (const std::vector<Vec2>& pts : random_sides_and_steps(rng, float(w), H)) {
              b.move_to(pts[0].x, pts[0].y);
              for (std::size_t i = 1; i < pts.size(); ++i) b.line_to(pts[i].x, pts[i].y);
              b.close();
            }
            return b.build();
          },
          [&] {
            return PixelRect{0, static_cast<int>(rng() % 3), static_cast<int>(w),
                             static_cast<int>(H - rng() % 3)};
          }))
          << "route " << int(route) << " width " << w;
    }
  }
  set_vector_route(chosen);
}

TEST(Rasterizer, AllocatesNothingOnceWarm) {
  std::mt19937 rng(5);
  Path star = random_polygon(rng, 11, 0, 300);
  Path round = Path::rounded_rect(RoundedRect::make({{3, 3}, {200, 120}}, 20));
  Rasterizer r;
  r.fill_path(star, Transform::IDENTITY, CLIP);
  r.fill_path(round, Transform::IDENTITY, CLIP);
  test_support::AllocationCounter counter;
  for (int i = 0; i < 5; ++i) {
    r.fill_path(star, Transform::IDENTITY, CLIP);
    r.fill_path(round, Transform::translate(0.5f, 0.25f), CLIP);
  }
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace tovu_gfx::raster
