#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_core/geom/rounded_rect.h"
#include "tovu_gfx/raster/coverage_buffer.h"
#include "tovu_gfx/raster/rounded_corner.h"

namespace tovu_gfx::raster {

// Elements of `out` [begin, end) that axis_overlaps set to exactly 1 without the formula.
struct WholeOverlaps {
  std::size_t begin = 0, end = 0;
};

// Element k is the overlap of pixel i0 + k with [lo, hi], 0 to 1, for pixels i0 .. i1 - 1,
// appended to `out`; returns where the whole overlaps among them lie.
WholeOverlaps axis_overlaps(std::int32_t i0, std::int32_t i1, double lo, double hi,
                            std::vector<double>& out);

// Scratch of the closed-form coverage routines. Every array is reused and only grows.
struct ShapeCoverage {
  std::vector<double> column_overlaps;
  std::vector<double> inner_column_overlaps;  // the inner rectangle of a border ring
  std::vector<double> row_overlaps;
  std::vector<std::uint8_t> row_template;  // the bytes of a fully covered row
  std::vector<double> working_row;
  std::vector<double> inner_working_row;
  RoundedCorners outer_corners;
  RoundedCorners inner_corners;
  // Every corner's tables computed on their own, and corner rows through a working row of
  // areas, subtracted and then turned into bytes, instead of bytes written straight from the
  // subtraction: the reference the direct route is tested against.
  bool plain_corners = false;
  // Rows under a partial row overlap scaled a pixel at a time, the whole columns included,
  // instead of those columns filled with the one byte they share: the reference for tests.
  bool plain_rows = false;
  // The rounded rectangle prepare_rounded_rect set up: its pixels and the rows its corners
  // span beyond.
  PixelRect prepared;
  double corner_top = 0, corner_bottom = 0;

  void write_rounded_row(std::size_t r, std::uint8_t* dst);

  // Fills the column and row overlaps and the row template over the target. The columns and
  // the template are kept when the last call had the same columns and edges (the rows of a
  // table); anything else writing column_overlaps or row_template calls forget_columns.
  void prepare_axes(const PixelRect& target, double x_lo, double x_hi, double y_lo, double y_hi);
  void forget_columns() {
    prepared_columns_.known = false;
    whole_columns_ = {};
  }
  // Exact coverage of a device-space rounded rectangle (radii fitting their sides) in `out`.
  void rounded_rect(const tovu_core::geom::RoundedRect& rr, const PixelRect& clip,
                    CoverageBuffer& out);
  // rounded_rect without writing its rows: the pixels it covers (empty when nothing), with
  // the axes and corners prepared for rounded_rect_row.
  PixelRect prepare_rounded_rect(const tovu_core::geom::RoundedRect& rr, const PixelRect& clip);
  // Row r of the prepared rounded rectangle: the template itself, or the row written into
  // `scratch`.
  const std::uint8_t* rounded_rect_row(std::size_t r, std::vector<std::uint8_t>& scratch);
  // Writes the rows of a shape with no curved edge: the template where a row is whole, the
  // column overlaps scaled by the row overlap elsewhere. `out` is reset to the target.
  void rect_rows(CoverageBuffer& out);
  // Row r of those rows without writing them: the template itself, or the row written into
  // `scratch` (as wide as the template).
  const std::uint8_t* rect_row(std::size_t r, std::vector<std::uint8_t>& scratch) const;

 private:
  // What column_overlaps and row_template were last prepared for; edges by their bits.
  struct PreparedColumns {
    std::int32_t x0 = 0, x1 = 0;
    std::uint64_t lo = 0, hi = 0;
    bool known = false;
    friend bool operator==(const PreparedColumns&, const PreparedColumns&) = default;
  };
  PreparedColumns prepared_columns_;
  // The columns of column_overlaps that are exactly 1.
  WholeOverlaps whole_columns_;

  // An earlier row of the prepared rounded rectangle whose bytes row r equals, found from
  // the values both are made of; none on the plain route.
  std::optional<std::size_t> mirrored_row(std::size_t r) const;
  // Whether row r of the prepared rounded rectangle is the row template: whole, and clear of
  // the corners.
  bool template_row(std::size_t r) const;
  // Row bytes of the columns scaled by the row overlap yr < 1.
  void partial_row(double yr, std::uint8_t* out) const;
};

}  // namespace tovu_gfx::raster
