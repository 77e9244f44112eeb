#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_core/geom/rounded_rect.h"
#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::raster {

// Per pixel column of a corner box: the column's edges in corner-local u (ua <= ub), their
// squares and the quarter-circle areas A(u) under them.
struct ArcColumn {
  double ua, ua2, a_ua, ub, ub2, a_ub;
};

// Per pixel row of a corner box: the row's edges in corner-local v (va <= vb), their squares,
// the circle's u at those heights w(v) and Q(v) = v·w(v) - A(min(w(v), r)).
struct ArcRow {
  double va, va2, w_va, q_va, vb, vb2, w_vb, q_vb;
};

struct CornerTable {
  std::vector<ArcColumn> columns;
  std::vector<ArcRow> rows;
  double r = 0;
  double r2 = 0;
  std::size_t column_offset = 0;  // index in the target row of the box's first column
  std::int64_t first_row = 0;     // device row of the box's first row
};

// Exact quarter-circle integrals for the four corner boxes of a rounded rectangle, in the
// radii order top-left, top-right, bottom-right, bottom-left.
struct RoundedCorners {
  CornerTable corners[4];

  // The pixel edges each corner's tables were computed from, with what was computed at them:
  // u and A(u) across, v, w(v) and Q(v) down. A corner opposite one with the same radius takes
  // the values at an edge whose coordinate is bit for bit the same, as they depend on nothing
  // else; mirrored corners of a shape placed symmetrically on the pixel grid share every edge.
  struct Edges {
    std::vector<double> u, a_u;
    std::vector<double> v, w_v, q_v;
  };
  Edges edges[4];
  // The corner whose computed column table each corner holds (itself, or the twin it copied);
  // -1 for a corner without tables.
  int columns_from[4] = {-1, -1, -1, -1};
  // Set by find_mirrors: write_row makes the top-right corner's bytes as the top-left's read
  // backwards, which they then equal bit for bit.
  bool right_mirrors_left = false;

  // Whether the top-right box is the top-left one mirrored, value for value: the same row
  // table and radius, columns whose tables and overlaps (`columns`, by target column) read the
  // same backwards, and boxes apart, both within a row `width` wide.
  void find_mirrors(std::span<const double> columns, std::size_t width);
  // Set by find_mirrors when each bottom corner is its top twin mirrored, value for value
  // (columns, radius and row tables read backwards), no box shares a pixel with another and
  // no row holds a top and a bottom box: then a bottom corner row y is made as row
  // bottom_mirror_sum - y is, of the same values.
  std::optional<std::int64_t> bottom_mirror_sum;

  // Rebuilds the tables for a device-space rounded rectangle over the target rectangle.
  // Corners on one side with equal radii share their column (or row) table unless
  // `share_twins` is false, which computes every table (the reference for tests).
  void prepare(const tovu_core::geom::RoundedRect& rr, const PixelRect& target,
               bool share_twins = true);
  // Subtracts from each pixel of `row` (area coverage starting at the target's x0) the part
  // of the corner boxes that lies outside their circles.
  // Rows are signed here so that boxes above row 0 work too.
  void subtract_row(std::int64_t y, std::span<double> row) const;
  // The bytes the same subtraction gives, written straight into `out`: pixel k becomes the
  // byte of columns[k]·yr minus its outside part. Pixels wholly inside their circle are left
  // alone, as `out` already holds their bytes. For rows whose corner boxes do not share a pixel.
  void write_row(std::int64_t y, std::span<const double> columns, double yr,
                 std::span<std::uint8_t> out) const;

 private:
  void find_bottom_mirror(std::size_t width);
};

}  // namespace tovu_gfx::raster
