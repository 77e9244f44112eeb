#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_core/geom/transform.h"
#include "tovu_gfx/path/path.h"
#include "tovu_text/glyph_id.h"
#include "tovu_text/opentype/loca.h"
#include "tovu_text/opentype/reader.h"

namespace tovu_text::opentype {

using tovu_core::geom::Transform;

// Receives an outline as moves, lines, quadratic curves and closes, in font units, y up.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float cx, float cy, float x, float y) = 0;
  virtual void close() = 0;
};

struct OutlinePoint {
  float x = 0;
  float y = 0;
  bool on_curve = false;
};

// One component of a composite glyph.
struct Component {
  Transform transform;
  GlyphId glyph = 0;
  bool more = false;
};

// What one outline is expanding: the start offsets of the composite glyphs being expanded,
// outermost first, and the work left. Nesting and cycles are bounded by the list; the budget
// bounds fan-out, which nesting alone does not (eight levels of 100 components each).
struct OpenComposites {
  static constexpr std::size_t kMax = 8;
  static constexpr std::size_t kComponentBudget = 4096;
  static constexpr std::size_t kPointBudget = std::size_t{1} << 20;

  std::size_t starts[kMax] = {};
  std::size_t count = 0;
  std::size_t components_left = kComponentBudget;
  std::size_t points_left = kPointBudget;
};

// Buffers that only grow, so that decoding glyphs allocates nothing once warm. A simple glyph
// is decoded completely before the next one starts, so one set is enough for one caller at a
// time.
struct GlyfScratch {
  std::vector<std::uint16_t> end_points;
  std::vector<std::uint8_t> flags;
  std::vector<std::int32_t> xs;
  std::vector<std::int32_t> ys;
  std::vector<OutlinePoint> points;
  std::vector<tovu_gfx::Vec2> xy;
};

// Lists that only grow, where outlines are written before they are copied out at their size.
struct PathLists {
  std::vector<tovu_gfx::PathVerb> verbs;
  std::vector<tovu_gfx::Vec2> points;
};

// What outlining glyphs into paths works in, held by whoever outlines them.
struct OutlineScratch {
  GlyfScratch glyf;
  PathLists path;
};

// How simple glyphs are read: Fast in few passes, Plain one checked read at a time, the
// reference the fast route is tested against. Both give the same outlines.
enum class OutlineRoute : std::uint8_t { Fast, Plain };

struct Glyf {
  std::size_t start = 0;  // absolute
  std::size_t end = 0;    // absolute

  // The outline of the glyph at [glyph_start, glyph_end) of glyf as a path in font units, y up;
  // none when any part of it is unusable.
  std::optional<tovu_gfx::Path> outline(Bytes font, const Loca& loca, std::size_t glyph_start,
                                        std::size_t glyph_end, OutlineScratch& scratch) const;

  // The same outline written to a sink. On false the sink holds a partial outline that the
  // caller must throw away.
  bool decompose(Bytes font, const Loca& loca, std::size_t glyph_start, std::size_t glyph_end,
                 OutlineSink& sink, GlyfScratch& scratch,
                 OutlineRoute route = OutlineRoute::Fast) const;

  bool append_glyph(Bytes font, const Loca& loca, std::size_t glyph_start, std::size_t glyph_end,
                    const Transform& transform, OpenComposites& open, OutlineSink& sink,
                    GlyfScratch& scratch) const;
};

std::optional<Component> read_component(Reader& r);

// The reader stands after the 10-byte glyph header. Fails when the glyph has more points than
// `points_left`, which is reduced by the glyph's points otherwise.
bool append_simple_glyph(Reader& r, std::uint16_t contour_count, const Transform& transform,
                         OutlineSink& sink, std::size_t& points_left, GlyfScratch& scratch,
                         OutlineRoute route = OutlineRoute::Fast);

// The same glyph drawn as Glyf::outline draws it into a shared path (fast route).
std::optional<tovu_gfx::Path> simple_glyph_outline(Reader& r, std::uint16_t contour_count,
                                                   const Transform& transform,
                                                   std::size_t& points_left,
                                                   OutlineScratch& scratch);

// Absolute coordinates from the deltas of one axis. Where two bytes follow the deltas, no
// read is checked and a byte delta takes no branch.
bool read_coordinates(Reader& r, std::span<const std::uint8_t> flags, std::uint8_t short_bit,
                      std::uint8_t same_bit, std::vector<std::int32_t>& out);
// The same one point at a time: the route tests hold the other to.
bool read_coordinates_plain(Reader& r, std::span<const std::uint8_t> flags, std::uint8_t short_bit,
                            std::uint8_t same_bit, std::vector<std::int32_t>& out);

}  // namespace tovu_text::opentype
