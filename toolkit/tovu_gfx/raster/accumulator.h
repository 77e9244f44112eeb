#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tovu_core/geom/vec2.h"
#include "tovu_gfx/path/flatten.h"

namespace tovu_gfx::raster {

using Span = std::pair<std::size_t, std::size_t>;

// Signed-area cells for exact area coverage: height rows of width + 2 cells. A row's running
// sum from cell 0 is each pixel's winding-weighted coverage; the two extra cells take the
// contributions at the right edge. Only written cells are cleared again on wide targets.
class Accumulator {
 public:
  void reset(std::uint32_t width, std::uint32_t height);
  // Coordinates relative to the grid's top-left, y down; the direction gives the sign.
  void add_line(float x0, float y0, float x1, float y1);
  // The lines between n consecutive points, each minus (ox, oy), and the closing line back to
  // the first when the last differs: add_line for each, in one call per subpath.
  void add_polyline(const tovu_core::geom::Vec2* points, std::size_t n, float ox, float oy);
  // add_polyline for each range of points in turn (empty ones add nothing), in one call.
  void add_polylines(const tovu_core::geom::Vec2* points, const SubpathRange* ranges,
                     std::size_t count, float ox, float oy);

  // Cells are grouped in blocks of BLOCK; a row's bitmap marks the blocks written since the
  // last reset. Blocks not marked are all zero, so readers and the clearing skip them.
  static constexpr std::size_t BLOCK = 16;
  // Wider rows are padded to whole blocks and cleared a written block at a time.
  static constexpr std::size_t BLOCK_CLEAR_MAX_WIDTH = 64;
  const std::uint64_t* touched_row(std::size_t r) const { return touched_.data() + r * words_; }

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }
  const float* row(std::size_t r) const { return cells_.data() + r * stride_; }
  Span span(std::size_t r) const {
    const Span s = spans_[r];
    return s.first < s.second ? s : Span{0, 0};
  }
  const std::vector<float>& cells() const { return cells_; }
  // The size of the grid's rows of cells, padding included.
  std::size_t cells_bytes() const { return stride_ * height_ * sizeof(float); }

  // Walks every line alone and vertical lines row by row like any other (for testing the
  // eight-line batches and the vertical shortcut against it).
  void use_plain_lines(bool plain) { plain_lines_ = plain; }
  // Asks for tiny grids (width 31 at most) on AVX2 to be laid out a column at a time, each
  // column padded to whole groups of eight rows, for convert_column_groups; taken from the next
  // reset on. Rows read through row(), their spans and the row comparisons do not hold on such
  // a grid.
  void use_columns(bool columns) { want_columns_ = columns; }
  bool columns() const { return columns_; }
  // Columns a column grid holds, whole groups of eight, and its column height: cell c of rows
  // 8 g .. 8 g + 7 lies at c * column_height() + 8 g, eight floats in a row.
  std::size_t column_count() const { return column_count_; }
  std::size_t column_height() const { return column_height_; }
  // A column grid's rows mark their written cells in their cell masks alone, not in spans: bit
  // i for cell i. Cell 32 (of a row starting on the right edge of a grid 31 wide) is left out:
  // coverage spans end at the width. Rows 8 g .. 8 g + 7's masks, for the conversion, which
  // clears them (the masks run to whole groups of eight).
  std::uint32_t* column_masks(std::size_t g) { return row_cells_.data() + 8 * g; }
  // A column grid's cells for its conversion, which zeroes each as it reads it. (A column grid
  // marks no blocks.)
  float* column_cells_mut() { return cells_.data(); }
  // Vertical pieces' whole rows are kept aside rather than written, until settle or until a
  // later line reaches their rows (they are written first then, so every cell adds its values
  // in the same order). The rows read wrong until settle. Grids 31 cells wide or less, whose
  // eight-line batches mark cells apart, write them at once.
  void defer_vertical_rows(bool defer) { defer_vertical_ = defer; }
  // Writes the rows kept aside: all of them, or with `all` false only those the optimised row
  // conversion reads, the rows that do not repeat the one above (repeats_vertically) and the
  // rows above those. The others stay unwritten, their spans empty.
  void settle(bool all);
  // Whether rows a and b hold the same cells, bit for bit, and the same span. The span and the
  // first cell turn away most rows of slanted shapes before any block is compared.
  bool same_row(std::size_t a, std::size_t b) const {
    const Span s = spans_[a];
    if (s != spans_[b] || s.first >= s.second) return false;
    if (std::bit_cast<std::uint32_t>(row(a)[s.first]) !=
        std::bit_cast<std::uint32_t>(row(b)[s.first])) {
      return false;
    }
    return same_blocks(a, b);
  }
  // Whether row r holds the same cells and span as row r - 1 because both took only whole
  // rows of vertical pieces from add_vertical_rows, the same pieces in the same order: a
  // piece's first and last rows are written otherwise, so a piece starting at r or ending at
  // r - 1 marks one of the two. False says nothing.
  bool repeats_vertically(std::size_t r) const { return r > 0 && (mixed_[r - 1] | mixed_[r]) == 0; }
  // Zeroes row r's written cells and its block bits, while they are still in the cache from
  // its conversion. Once every row is cleared, mark_cleared spares the next reset its walk.
  void clear_row(std::size_t r) {
    const Span s = spans_[r];
    if (s.first >= s.second) return;
    float* cells = cells_.data() + r * stride_;
    std::uint64_t* bits = touched_.data() + r * words_;
    if (width_ <= BLOCK_CLEAR_MAX_WIDTH) {
      // Narrow rows, not padded to whole blocks: every written cell lies in the span.
      std::memset(cells + s.first, 0, (s.second - s.first) * sizeof(float));
      for (std::size_t w = 0; w < words_; ++w) bits[w] = 0;
      return;
    }
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t m = bits[w]; m != 0; m &= m - 1) {
        const std::size_t b = w * 64 + static_cast<std::size_t>(std::countr_zero(m));
        clear_block(cells + b * BLOCK);
      }
      bits[w] = 0;
    }
  }
  void mark_cleared() { cleared_ = true; }
  // Zeroes a block of cells in two 32-byte stores (four 16-byte ones outside AVX code), which
  // the library's 64-byte fill does in four 16-byte ones either way.
  static void clear_block(float* p) {
    using Zeros = float __attribute__((vector_size(32)));
    const Zeros z{};
    std::memcpy(p, &z, sizeof z);
    std::memcpy(p + 8, &z, sizeof z);
  }
  // A hint that the row's written blocks will be read soon; changes nothing else.
  void prefetch_row(std::size_t r) const {
    const std::uint64_t* bits = touched_row(r);
    const float* cells = row(r);
    const std::size_t stride = stride_;
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t m = bits[w]; m != 0; m &= m - 1) {
        const std::size_t from = (w * 64 + static_cast<std::size_t>(std::countr_zero(m))) * BLOCK;
        __builtin_prefetch(cells + from);
        __builtin_prefetch(cells + std::min(from + BLOCK, stride) - 1);
      }
    }
  }

 private:
  // The same body compiled twice: the plain one and an AVX2 one (rounding instructions for
  // floor and ceil; no fused multiply-add, so every cell gets the same float).
  // Columns: cell i of a row a column's height apart (column grids). Inlined into each build.
  template <bool Columns>
  [[gnu::always_inline]] inline void add_line_body(float x0, float y0, float x1, float y1);
  void add_line_avx2(float x0, float y0, float x1, float y1);
  void add_polyline_body(const tovu_core::geom::Vec2* points, std::size_t n, float ox, float oy);
  void add_polyline_avx2(const tovu_core::geom::Vec2* points, std::size_t n, float ox, float oy);
  void add_polylines_avx2(const tovu_core::geom::Vec2* points, const SubpathRange* ranges,
                          std::size_t count, float ox, float oy);
  template <bool Columns>
  [[gnu::always_inline]] inline void add_piece(float px, float py, float qx, float qy, float dir);
  // Lines i .. i + 7 of a polyline (points i .. i + 8, each minus (ox, oy)) on AVX2: lines
  // inside the grid over one to three rows (two on tiny grids), at most three cells wide in
  // each, get their cells worked out eight at a time; the others take add_line_body. Cells as
  // add_line_body gives.
  // `narrow`: rows of at most 32 blocks, one bitmap word each, and the grid under 2^31 cells.
  // `Tiny`: narrow rows whose written cells all lie in the first 32 (width 31 at most), marked
  // in row_cells_ for flush_row_cells.
  // `grid`: the grid's sizes in lanes, worked out once a polyline.
  struct BatchGrid;
  template <bool Tiny>
  void add_eight_lines_avx2(const tovu_core::geom::Vec2* points, float ox, float oy, bool narrow,
                            const BatchGrid& grid);
  // Turns the cell masks of the rows n points (each minus (0, oy)) span into the rows' spans
  // and block bits, and clears them.
  void flush_row_cells(const tovu_core::geom::Vec2* points, std::size_t n, float oy);
  // Marks cells [first, end) of the row written: their blocks and the row's span.
  void touch(std::size_t row, std::size_t first, std::size_t end);
  // touch on a column grid: the row's cell mask. No block bits or mixed rows: a column grid's
  // conversion reads neither.
  void touch_column(std::size_t row, std::size_t first, std::size_t end);
  // Rows a and b mark the same blocks and hold the same cells in them.
  bool same_blocks(std::size_t a, std::size_t b) const;
  bool same_blocks_avx2(std::size_t a, std::size_t b) const;
  // Whole rows [y_begin, y_end) of a vertical piece at x, written or kept aside; returns y_end.
  std::size_t add_vertical_rows(std::size_t y_begin, std::size_t y_end, float x, float d);
  // A vertical piece's cells, the same in each of its whole rows.
  struct VerticalRows {
    std::size_t y_begin, y_end;
    std::size_t i0, touch_end;
    float a0, a1;
  };
  void write_vertical_rows(const VerticalRows& v, std::size_t y_begin, std::size_t y_end);
  // A vertical piece inside a tiny column grid (x in [0, width)), as add_piece<true> writes it
  // but with its cells marked in row_cells_.
  void add_vertical_column_piece(float px, float py, float qx, float qy, float dir);
  bool keeps_vertical_rows() const { return defer_vertical_ && width_ + 1 > 32; }
  // Writes every row kept aside, when a line is about to write rows [y_begin, y_end) among them.
  void settle_before(std::size_t y_begin, std::size_t y_end) {
    if (y_begin < pending_end_ && pending_begin_ < y_end) settle(true);
  }
  // Rows of a piece with |slope| <= 1 from y on, eight at a time on AVX2 while each row stays
  // within three cells and left of the grid's last column: add_piece's cells, with x carried
  // row to row as it carries it. Returns the first row not done; x is the column there.
  // Four: |slope| <= 2, rows of up to four cells.
  template <bool Four>
#if defined(__x86_64__)
  __attribute__((target("avx2")))
#endif
  std::size_t
  add_rows_avx2(std::size_t y, std::size_t y_end, float& x, float py, float qy, float slope,
                float dir);

  std::vector<float> cells_;
  // An unwritten row's span is {SIZE_MAX, 0}, so that marking cells is a min and a max.
  std::vector<Span> spans_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
  std::size_t stride_ = 2;  // cells a row: width + 2, padded to whole blocks on wide rows
  std::vector<std::uint64_t> touched_;
  // Per row: 1 when anything but add_vertical_rows wrote it.
  std::vector<std::uint8_t> mixed_;
  // Per row, bit i for cell i written by a tiny grid's batch and not yet flushed; all zero
  // between calls.
  std::vector<std::uint32_t> row_cells_;
  // Vertical rows kept aside, in the order they came, and the rows they span together.
  std::vector<VerticalRows> pending_;
  std::size_t pending_begin_ = SIZE_MAX, pending_end_ = 0;
  bool defer_vertical_ = false;
  std::size_t words_ = 0;  // bitmap words per row
  bool avx2_ = false;      // the vector route at the last reset
  bool plain_lines_ = false;
  bool cleared_ = false;  // every cell and block bit is 0 already
  bool want_columns_ = false;
  bool columns_ = false;  // the grid is laid out a column at a time
  std::size_t column_height_ = 0, column_count_ = 0;
  // Cells of the grid's layout the last reset set up: what a reset clears.
  std::size_t grid_cells_ = 0;
};

}  // namespace tovu_gfx::raster
