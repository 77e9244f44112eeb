/*
 * Computes the blurred coverage of a rounded rectangle without running a blur over pixels. The
 * shape is cut into horizontal slabs, each treated as a plain rectangle with averaged side edges,
 * so a pixel is the sum over slabs of a vertical weight times a horizontal factor, both
 * differences of the normal distribution. set builds the slabs and must run before values, which
 * fills the column factors that row_values then reads. These tables are members, so one object
 * cannot serve two threads at once.
 */
#include "tovu_gfx/raster/blurred_rounded_rect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu_gfx::raster {
namespace {

using Range = BlurredRoundedRect::Range;

// Integers i with lo <= i <= hi, made relative to [base, base + size) and cut to it; an
// empty result sits at the end.
Range flat_range(double lo, double hi, std::int32_t base, std::size_t size) {
  // For lo 2.3, hi 7.8, base 0 and size 10 this gives [3, 8). Limits are cut while still doubles,
  // because converting a negative or oversized double to an index is undefined.
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return {size, size};
  double first = std::max(std::ceil(lo) - base, 0.0);
  double end = std::min(std::floor(hi) + 1 - base, static_cast<double>(size));
  if (!(first < end)) return {size, size};
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

}  // namespace

float normal_cdf(float u) {
  // Beyond these limits the result is exactly 0 or 1, so slab edges far from a pixel cancel
  // exactly in the differences taken below.
  if (u >= 5.7f) return 1.0f;
  if (u <= -5.7f) return 0.0f;
  float x = std::fabs(u) * 0.70710677f;
  float t = 1.0f / (1.0f + 0.3275911f * x);
  float poly = t * (0.2548296f + t * (-0.28449672f + t * (1.4214138f + t * (-1.453152f + t * 1.0614054f))));
  float q = 1.0f - poly * std::exp(-(x * x));
  float erf = u < 0 ? -q : q;
  return (erf + 1.0f) * 0.5f;
}

// Mean horizontal inset of a quarter circle of radius r over depths a to b from its edge, from the
// exact integral of the circle. Depths past r are left out of the mean. With r 10, a 0 and b 10
// the integral is 78.54, giving 10 - 7.854 = 2.146.
double mean_arc_inset(double r, double a, double b) {
  if (r <= 0 || a >= r || b <= a) return 0;
  double bb = std::min(b, r);
  auto f = [r](double t) { return (t * std::sqrt(std::max(r * r - t * t, 0.0)) + r * r * std::asin(t / r)) / 2; };
  return r - (f(std::clamp(r - a, 0.0, r)) - f(std::clamp(r - bb, 0.0, r))) / (bb - a);
}

void slab_factors(std::span<const BlurredRoundedRect::Slab> slabs, std::int32_t x,
                  std::span<float> out, float inv_sigma) {
  float c = static_cast<float>(x) + 0.5f;
  for (std::size_t i = 0; i < slabs.size(); ++i) {
    float left = static_cast<float>(slabs[i].left), right = static_cast<float>(slabs[i].right);
    out[i] = normal_cdf((c - left) * inv_sigma) - normal_cdf((c - right) * inv_sigma);
  }
}

void BlurredRoundedRect::set(const tovu_core::geom::RoundedRect& rr, float sigma) {
  const double x0 = rr.rect.min.x, y0 = rr.rect.min.y, x1 = rr.rect.max.x, y1 = rr.rect.max.y;
  const double r_tl = rr.radii[0], r_tr = rr.radii[1], r_br = rr.radii[2], r_bl = rr.radii[3];
  constexpr double quarter = std::numbers::pi / 2;

  breaks_.clear();
  breaks_.push_back(y0);
  breaks_.push_back(y1);
  auto arc_breaks = [&](double r, bool top) {
    // Arc steps are about half a sigma long: radius 8 with sigma 4 gives 12.57 / 2, rounded up to
    // 7. A zero radius with zero sigma gives NaN, which must be replaced before the cast to int.
    double steps = std::ceil(r * quarter / (static_cast<double>(sigma) / 2));
    int n = static_cast<int>(std::clamp(std::isnan(steps) ? 4.0 : steps, 4.0, 128.0));
    for (int i = 0; i <= n; ++i) {
      // Equal angles put the breaks closest together near the top or bottom edge, where the inset
      // changes fastest.
      double drop = (1 - std::cos(i * quarter / n)) * r;
      breaks_.push_back(top ? y0 + drop : y1 - drop);
    }
  };
  arc_breaks(r_tl, true);
  arc_breaks(r_tr, true);
  arc_breaks(r_br, false);
  arc_breaks(r_bl, false);
  std::sort(breaks_.begin(), breaks_.end());
  std::size_t kept = 0;
  for (double b : breaks_) {
    // Drops repeated breaks, such as the five equal ones a square corner adds, so no slab is
    // thinner than 1e-6.
    if (kept == 0 || b - breaks_[kept - 1] >= 1e-6) breaks_[kept++] = b;
  }
  breaks_.resize(kept);

  slabs_.clear();
  for (std::size_t i = 0; i + 1 < breaks_.size(); ++i) {
    double ya = breaks_[i], yb = breaks_[i + 1];
    // Bottom corners measure depth upwards from y1, so the slab's yb gives the smaller depth
    // there.
    double left = x0 + std::max(mean_arc_inset(r_tl, ya - y0, yb - y0), mean_arc_inset(r_bl, y1 - yb, y1 - ya));
    double right = x1 - std::max(mean_arc_inset(r_tr, ya - y0, yb - y0), mean_arc_inset(r_br, y1 - yb, y1 - ya));
    slabs_.push_back({ya, yb, left, right});
  }

  double core_left = x0, core_right = x1;
  for (const Slab& s : slabs_) {
    core_left = std::max(core_left, s.left);
    core_right = std::min(core_right, s.right);
  }
  // Top, bottom, left and right of the area clear of every corner. Large radii can leave it
  // inverted, which flat_range turns into an empty range.
  core_ = {y0 + std::max(r_tl, r_tr), y1 - std::max(r_br, r_bl), core_left, core_right};
  sigma_ = sigma;
}

void BlurredRoundedRect::row_values(std::int32_t y, const PixelRect& extent, Range flat,
                                    Range skip, std::span<float> out) {
  const std::size_t n = slabs_.size();
  const float inv = 1.0f / sigma_;
  const float c = static_cast<float>(y) + 0.5f;
  row_weights_.resize(n);
  std::size_t first = n, last = 0;
  for (std::size_t i = 0; i < n; ++i) {
    float w = normal_cdf((static_cast<float>(slabs_[i].yb) - c) * inv) -
              normal_cdf((static_cast<float>(slabs_[i].ya) - c) * inv);
    row_weights_[i] = w;
    // Slabs outside first..last add next to nothing to this row, so the sums below leave them out.
    if (w > 1e-7f) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first == n) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(extent.width());
  for (std::size_t col = 0; col < width; ++col) {
    // Flat columns have no factors of their own in column_factors_; they are filled from the
    // middle column below.
    if (col >= flat.first && col < flat.end) continue;
    if (col >= skip.first && col < skip.end) {
      out[col] = 0;
      continue;
    }
    const float* f = column_factors_.data() + col * n;
    float sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += f[i] * row_weights_[i];
    out[col] = std::clamp(sum, 0.0f, 1.0f);
  }
  if (!flat.empty()) {
    float sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += middle_factors_[i] * row_weights_[i];
    float v = std::clamp(sum, 0.0f, 1.0f);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(flat.first),
              out.begin() + static_cast<std::ptrdiff_t>(flat.end), v);
    for (std::size_t col = std::max(flat.first, skip.first); col < std::min(flat.end, skip.end); ++col) out[col] = 0;
  }
}

void BlurredRoundedRect::values(const PixelRect& extent,
                                std::span<const std::pair<std::uint32_t, std::uint32_t>> full_spans,
                                std::vector<float>& out) {
  const std::size_t width = static_cast<std::size_t>(extent.width());
  const std::size_t height = static_cast<std::size_t>(extent.height());
  const std::size_t n = slabs_.size();
  const double three_sigma = 3.0 * static_cast<double>(sigma_);
  out.assign(width * height, 0.0f);

  // Pixels at least three sigma inside the core differ too little to compute separately. The 0.5
  // accounts for pixel centres: a core left of 10 with sigma 2 gives 15.5, so column 16, centred
  // at 16.5, is the first flat one.
  Range rows = flat_range(core_[0] + three_sigma - 0.5, core_[1] - three_sigma - 0.5, extent.y0, height);
  Range cols = flat_range(core_[2] + three_sigma - 0.5, core_[3] - three_sigma - 0.5, extent.x0, width);

  const float inv = 1.0f / sigma_;
  column_factors_.assign(width * n, 0.0f);
  for (std::size_t col = 0; col < width; ++col) {
    if (col >= cols.first && col < cols.end) continue;
    slab_factors(slabs_, extent.x0 + static_cast<std::int32_t>(col),
                 std::span<float>(column_factors_.data() + col * n, n), inv);
  }
  middle_factors_.assign(n, 0.0f);
  if (!cols.empty()) {
    std::size_t mid = cols.first + (cols.end - cols.first - 1) / 2;
    slab_factors(slabs_, extent.x0 + static_cast<std::int32_t>(mid), middle_factors_, inv);
  }
  auto span_of = [&](std::size_t row) -> Range {
    if (row >= full_spans.size()) return {};
    return {full_spans[row].first, full_spans[row].second};
  };
  if (!rows.empty()) {
    std::size_t mid = rows.first + (rows.end - rows.first - 1) / 2;
    middle_row_.assign(width, 0.0f);
    // Computed with no skip range because the flat rows share this result while their spans may
    // differ; each row's span is zeroed after the copy.
    row_values(extent.y0 + static_cast<std::int32_t>(mid), extent, cols, {}, middle_row_);
  }
  for (std::size_t row = 0; row < height; ++row) {
    std::span<float> dst(out.data() + row * width, width);
    Range skip = span_of(row);
    if (row >= rows.first && row < rows.end) {
      std::copy(middle_row_.begin(), middle_row_.end(), dst.begin());
      for (std::size_t col = skip.first; col < std::min(skip.end, width); ++col) dst[col] = 0;
    } else {
      row_values(extent.y0 + static_cast<std::int32_t>(row), extent, cols, skip, dst);
    }
  }
  flat_rows_ = rows;
}

}  // namespace tovu_gfx::raster
