/*
 * Works out by formula how much of each pixel a rectangle or rounded rectangle covers, one byte
 * per pixel. A pixel's area is its column overlap times its row overlap, less what the corner
 * tables cut away. A prepare call fills the overlaps, the row template and, for rounded shapes,
 * the corner tables. The row functions read that shared state, so they describe the shape prepared
 * last and must come after it. Rows that are whole and clear of the corners are plain copies of
 * the template.
 */
#include "tovu_gfx/raster/shape_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "tovu_gfx/raster/coverage_byte.h"

namespace tovu_gfx::raster {

namespace {

double overlap(std::int64_t i, double lo, double hi) {
  double fi = static_cast<double>(i);
  return std::clamp(std::fmin(fi + 1, hi) - std::fmax(fi, lo), 0.0, 1.0);
}

}  // namespace

WholeOverlaps axis_overlaps(std::int32_t i0, std::int32_t i1, double lo, double hi,
                            std::vector<double>& out) {
  if (i1 <= i0) return {};
  const std::size_t at = out.size();
  // Earlier elements of `out` stay, so the returned positions count from `at`, not from the start
  // of the vector.
  out.resize(at + static_cast<std::size_t>(std::int64_t{i1} - i0));
  double* o = out.data() + at;
  // Pixels inside [lo, hi] overlap by exactly 1; only the edge pixels need the formula.
  std::int64_t in0 = i1, in1 = i1;
  // With an infinite or NaN edge the whole run stays empty at i1 and the first loop below handles
  // the full range.
  if (std::isfinite(lo) && std::isfinite(hi)) {
    // For lo = 2.25, hi = 5.5 and pixels 0 to 7, first is 3 and end is 5, so pixels 3 and 4 are
    // whole. Clamping end to at least first keeps the run empty, not negative, when both edges
    // fall in one pixel.
    const double first = std::clamp(std::ceil(lo), double(i0), double(i1));
    const double end = std::clamp(std::floor(hi), first, double(i1));
    in0 = static_cast<std::int64_t>(first);
    in1 = static_cast<std::int64_t>(end);
  }
  for (std::int64_t i = i0; i < in0; ++i) o[i - i0] = overlap(i, lo, hi);
  std::fill(o + (in0 - i0), o + (in1 - i0), 1.0);
  for (std::int64_t i = in1; i < i1; ++i) o[i - i0] = overlap(i, lo, hi);
  return {static_cast<std::size_t>(in0 - i0), static_cast<std::size_t>(in1 - i0)};
}

void ShapeCoverage::prepare_axes(const PixelRect& target, double x_lo, double x_hi, double y_lo,
                                 double y_hi) {
  // Rows are recomputed on every call; only the column side below is kept between calls.
  row_overlaps.clear();
  axis_overlaps(target.y0, target.y1, y_lo, y_hi, row_overlaps);
  const PreparedColumns columns{target.x0, target.x1, std::bit_cast<std::uint64_t>(x_lo),
                                std::bit_cast<std::uint64_t>(x_hi), true};
  if (columns == prepared_columns_) return;
  prepared_columns_ = columns;
  // axis_overlaps appends, so the vector must be empty for the returned run to index it directly.
  column_overlaps.clear();
  row_template.clear();
  const WholeOverlaps whole = axis_overlaps(target.x0, target.x1, x_lo, x_hi, column_overlaps);
  whole_columns_ = whole;
  row_template.resize(column_overlaps.size());
  auto bytes = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const double c = column_overlaps[i];
      row_template[i] = c == 1.0 ? 255 : coverage_byte(c);
    }
  };
  bytes(0, whole.begin);
  std::memset(row_template.data() + whole.begin, 255, whole.end - whole.begin);
  bytes(whole.end, column_overlaps.size());
}

// Needs the column overlaps and the whole run from the same prepare_axes call, and room in `out`
// for one byte per column.
void ShapeCoverage::partial_row(double yr, std::uint8_t* out) const {
  const std::vector<double>& columns = column_overlaps;
  auto scaled = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) out[k] = coverage_byte(columns[k] * yr);
  };
  if (plain_rows) {
    scaled(0, columns.size());
    return;
  }
  // A whole column scaled by yr is yr itself, so all of them share one byte.
  const WholeOverlaps whole = whole_columns_;
  scaled(0, whole.begin);
  std::memset(out + whole.begin, coverage_byte(yr), whole.end - whole.begin);
  scaled(whole.end, columns.size());
}

// The returned pointer aims at shared storage: it holds until the template is prepared again or
// `scratch` changes.
const std::uint8_t* ShapeCoverage::rect_row(std::size_t r,
                                            std::vector<std::uint8_t>& scratch) const {
  const double yr = row_overlaps[r];
  if (yr >= 1) return row_template.data();
  scratch.resize(column_overlaps.size());
  partial_row(yr, scratch.data());
  return scratch.data();
}

void ShapeCoverage::rect_rows(CoverageBuffer& out) {
  out.rows_mut();
  std::size_t w = out.width();
  // Takes the smaller count so that neither the buffer nor the row overlaps are read past their
  // end.
  std::size_t rows = std::min(out.height(), row_overlaps.size());
  for (std::size_t r = 0; r < rows; ++r) {
    double yr = row_overlaps[r];
    if (yr >= 1) {
      std::memcpy(out.row_mut(r), row_template.data(), w);
    } else {
      partial_row(yr, out.row_mut(r));
    }
  }
}

PixelRect ShapeCoverage::prepare_rounded_rect(const tovu_core::geom::RoundedRect& rr,
                                              const PixelRect& clip) {
  const auto& b = rr.rect;
  // Written as negated comparisons so that a NaN edge is rejected along with an empty or inverted
  // rectangle.
  if (!(b.max.x > b.min.x) || !(b.max.y > b.min.y) || !std::isfinite(b.min.x) ||
      !std::isfinite(b.min.y) || !std::isfinite(b.max.x) || !std::isfinite(b.max.y)) {
    return {};
  }
  PixelRect target =
      PixelRect{floor_i32(b.min.x), floor_i32(b.min.y), ceil_i32(b.max.x), ceil_i32(b.max.y)}
          .intersect(clip);
  // Returning here leaves the previously prepared shape in place, so a caller must test for empty
  // before asking for rows.
  if (target.is_empty() || target.is_oversized()) return {};
  prepare_axes(target, b.min.x, b.max.x, b.min.y, b.max.y);
  outer_corners.prepare(rr, target, !plain_corners);
  if (!plain_corners) {
    // Comes after prepare_axes because it reads the column overlaps of this target.
    outer_corners.find_mirrors(column_overlaps, static_cast<std::size_t>(target.width()));
  }
  const auto& q = rr.radii;
  // The taller radius of each side bounds its band. With a top edge at 10 and radii 4 and 6, rows
  // from 16 down are clear of the top corners.
  corner_top = double{b.min.y} + std::max(q[0], q[1]);
  corner_bottom = double{b.max.y} - std::max(q[3], q[2]);
  prepared = target;
  const auto w = static_cast<std::size_t>(target.width());
  if (working_row.size() < w) working_row.resize(w, 0.0);
  return target;
}

// Writes the row as if the corners were square, then replaces the bytes of the columns the corner
// boxes reach.
void ShapeCoverage::write_rounded_row(std::size_t r, std::uint8_t* dst) {
  const auto w = static_cast<std::size_t>(prepared.width());
  double y = static_cast<double>(prepared.y0) + static_cast<double>(r);
  double yr = row_overlaps[r];
  if (yr >= 1) {
    std::memcpy(dst, row_template.data(), w);
  } else {
    partial_row(yr, dst);
  }
  if (y >= corner_top && y + 1 <= corner_bottom) return;
  // A corner band: only the columns of corner boxes on this row differ from the plain row,
  // so only they go through the area subtraction.
  std::int64_t device_y = std::int64_t{prepared.y0} + static_cast<std::int64_t>(r);
  std::size_t lo[4], hi[4];
  int boxes = 0;
  for (const CornerTable& t : outer_corners.corners) {
    std::int64_t i = device_y - t.first_row;
    // Skips corners whose table has no entry for this row or whose box starts right of the target.
    if (i < 0 || i >= static_cast<std::int64_t>(t.rows.size()) || t.column_offset >= w) continue;
    lo[boxes] = t.column_offset;
    hi[boxes] = std::min(w, t.column_offset + t.columns.size());
    ++boxes;
  }
  // Boxes that share no pixel take their bytes straight from the subtraction.
  bool shared = false;
  for (int m = 0; m < boxes; ++m) {
    // Half-open ranges: [0, 5) and [4, 9) share column 4, while [0, 5) and [5, 9) share nothing.
    for (int n = m + 1; n < boxes; ++n) shared = shared || (lo[m] < hi[n] && lo[n] < hi[m]);
  }
  if (!shared && !plain_corners) {
    outer_corners.write_row(device_y, std::span<const double>(column_overlaps.data(), w), yr,
                            std::span<std::uint8_t>(dst, w));
    return;
  }
  for (int n = 0; n < boxes; ++n) {
    // Assigns rather than adds, so a column in two boxes still starts from its plain area once.
    // Cuts from both corners then combine before the value becomes a byte.
    for (std::size_t k = lo[n]; k < hi[n]; ++k) working_row[k] = column_overlaps[k] * yr;
  }
  outer_corners.subtract_row(device_y, std::span<double>(working_row.data(), w));
  for (int n = 0; n < boxes; ++n) {
    for (std::size_t k = lo[n]; k < hi[n]; ++k) dst[k] = coverage_byte(working_row[k]);
  }
}

const std::uint8_t* ShapeCoverage::rounded_rect_row(std::size_t r,
                                                    std::vector<std::uint8_t>& scratch) {
  if (template_row(r)) return row_template.data();
  scratch.resize(static_cast<std::size_t>(prepared.width()));
  write_rounded_row(r, scratch.data());
  return scratch.data();
}

void ShapeCoverage::rounded_rect(const tovu_core::geom::RoundedRect& rr, const PixelRect& clip,
                                 CoverageBuffer& out) {
  const PixelRect target = prepare_rounded_rect(rr, clip);
  if (target.is_empty()) {
    out.reset(PixelRect{});
    return;
  }
  // Each branch of the loop below writes all w bytes of its row, so no earlier contents show
  // through.
  out.reset_for_whole_rows(target);
  out.rows_mut();
  std::size_t rows = std::min(out.height(), row_overlaps.size());
  const auto w = static_cast<std::size_t>(target.width());
  // Only rows of the bottom corners can mirror others.
  std::int64_t bottom = std::numeric_limits<std::int64_t>::max();
  for (int k : {2, 3}) {
    const CornerTable& t = outer_corners.corners[k];
    if (!t.rows.empty()) bottom = std::min(bottom, t.first_row);
  }
  for (std::size_t r = 0; r < rows;) {
    if (template_row(r)) {
      // The whole rows clear of the corners are one run (each condition holds on one run of
      // rows), its end found by halving: the template once, then the rows written so far
      // copied after them, doubling, in a few long copies rather than one per row.
      std::size_t end = r + 1;
      // With 100 rows of which 10 to 79 match, r = 10 probes 55, 78, 89, 84, 81, 80 and 79, and
      // end stops at 80.
      for (std::size_t past = rows; end < past;) {
        const std::size_t mid = end + (past - end) / 2;
        if (template_row(mid)) {
          end = mid + 1;
        } else {
          past = mid;
        }
      }
      std::uint8_t* const first = out.row_mut(r);
      std::memcpy(first, row_template.data(), w);
      for (std::size_t done = r + 1; done < end;) {
        // Seven rows take copies of 1, 2 and 3 rows after the first. k never exceeds the rows
        // already written, so source and destination do not overlap; this relies on rows lying
        // back to back.
        const std::size_t k = std::min(done - r, end - done);
        std::memcpy(out.row_mut(done), first, k * w);
        done += k;
      }
      r = end;
      continue;
    }
    std::uint8_t* dst = out.row_mut(r);
    const std::int64_t y = std::int64_t{target.y0} + static_cast<std::int64_t>(r);
    // A bottom corner row made of the same values as a top one already written has its bytes.
    const std::optional<std::size_t> mirror = y >= bottom ? mirrored_row(r) : std::nullopt;
    if (mirror) {
      std::memcpy(dst, out.row_mut(*mirror), w);
    } else {
      write_rounded_row(r, dst);
    }
    ++r;
  }
}

bool ShapeCoverage::template_row(std::size_t r) const {
  const double y = static_cast<double>(prepared.y0) + static_cast<double>(r);
  // Tests y + 1 as well because the pixel row's lower edge must also be above the bottom corners.
  return row_overlaps[r] >= 1 && y >= corner_top && y + 1 <= corner_bottom;
}

std::optional<std::size_t> ShapeCoverage::mirrored_row(std::size_t r) const {
  const std::optional<std::int64_t> sum = outer_corners.bottom_mirror_sum;
  if (plain_corners || !sum) return std::nullopt;
  const std::int64_t y = std::int64_t{prepared.y0} + static_cast<std::int64_t>(r);
  const std::int64_t top = *sum - y;
  // A mirror above the target was clipped off and has no bytes; one at or below y is not written
  // yet. With a sum of 109, row 100 looks to row 9.
  if (top < prepared.y0 || top >= y) return std::nullopt;
  const auto from = static_cast<std::size_t>(top - prepared.y0);
  // Matching corner values are not enough: the two rows must also be scaled by the same overlap,
  // which differs when the edges cut their pixels differently.
  if (std::bit_cast<std::uint64_t>(row_overlaps[from]) !=
      std::bit_cast<std::uint64_t>(row_overlaps[r])) {
    return std::nullopt;
  }
  return from;
}

}  // namespace tovu_gfx::raster
