/*
 * Expands a glyph's bytes into an outline, sent either to a sink or into a path. append_any does
 * the work: it hands simple glyphs to the plain or fast decoder and calls itself for each
 * component of a composite, composing transforms on the way down. One OpenComposites travels
 * through the whole recursion and bounds its depth, component count and point count. A failure
 * anywhere fails the entire outline, though points already written stay in the sink.
 */
#include "tovu_text/opentype/glyf.h"

#include "tovu_text/opentype/glyf/parts.h"

// The simple glyph's two decoders are in glyf/plain_route.cpp and glyf/fast_route.cpp.
// [SECTION] composite components
// [SECTION] simple and composite glyphs, by route

namespace tovu_text::opentype {

// [SECTION] composite components

std::optional<Component> read_component(Reader& r) {
  auto flags = r.read_u16();
  auto glyph = r.read_u16();
  if (!flags || !glyph) return std::nullopt;
  // Components placed by matching points are not supported.
  if ((*flags & 0x0002) == 0) return std::nullopt;
  float dx = 0;
  float dy = 0;
  // The offsets are two signed words or two signed bytes. The right width must be consumed, or the
  // scale and the next component are read from the wrong place.
  if (*flags & 0x0001) {
    auto x = r.read_i16();
    auto y = r.read_i16();
    if (!x || !y) return std::nullopt;
    dx = *x;
    dy = *y;
  } else {
    auto x = r.read_i8();
    auto y = r.read_i8();
    if (!x || !y) return std::nullopt;
    dx = *x;
    dy = *y;
  }
  Transform t;
  // At most one scale form is read. When several bits are set, the uniform scale wins, then the
  // separate x and y scales, then the full 2x2 matrix.
  if (*flags & 0x0008) {
    auto s = r.read_f2dot14();
    if (!s) return std::nullopt;
    t.a = t.d = *s;
  } else if (*flags & 0x0040) {
    auto sx = r.read_f2dot14();
    auto sy = r.read_f2dot14();
    if (!sx || !sy) return std::nullopt;
    t.a = *sx;
    t.d = *sy;
  } else if (*flags & 0x0080) {
    auto a = r.read_f2dot14();
    auto b = r.read_f2dot14();
    auto c = r.read_f2dot14();
    auto d = r.read_f2dot14();
    if (!a || !b || !c || !d) return std::nullopt;
    t.a = *a;
    t.b = *b;
    t.c = *c;
    t.d = *d;
  }
  // The offset goes through the component's own matrix only if 0x0800 is set without 0x1000. At
  // scale 0.5, a dx of 100 then moves the component by 50, otherwise by 100.
  if ((*flags & 0x0800) && !(*flags & 0x1000)) {
    t.e = t.a * dx + t.c * dy;
    t.f = t.b * dx + t.d * dy;
  } else {
    t.e = dx;
    t.f = dy;
  }
  return Component{t, *glyph, (*flags & 0x0020) != 0};
}

namespace {

// [SECTION] simple and composite glyphs, by route

template <OutlineRoute kRoute, class Sink>
bool append_any(const Glyf& glyf, Bytes font, const Loca& loca, std::size_t gs, std::size_t ge,
                const Transform& transform, OpenComposites& open, Sink& sink,
                GlyfScratch& scratch) {
  if (glyf.start > glyf.end || glyf.end > font.size()) return false;
  // gs and ge count from the start of the glyf table, not of the font.
  if (gs > ge || ge > glyf.end - glyf.start) return false;
  if (gs == ge) return true;  // no outline, such as a space
  Bytes glyph = font.subspan(glyf.start + gs, ge - gs);
  if (glyph.size() < 10) return false;
  // Read as signed because a negative count marks a composite: 0xFFFF is -1.
  auto contours = static_cast<std::int16_t>(u16_unchecked(&glyph[0]));
  Reader r(glyph, 10);
  if (contours >= 0) {
    if constexpr (kRoute == OutlineRoute::Plain) {
      return append_simple_plain(r, static_cast<std::uint16_t>(contours), transform, sink,
                                 open.points_left, scratch);
    } else {
      // The glyph's bytes lie inside the font's, so what follows them may be read.
      return append_simple_fast(r, static_cast<std::uint16_t>(contours), transform, sink,
                                open.points_left, font.size() - (glyf.start + ge), scratch);
    }
  }

  // Tested before the push below, which would otherwise write past the end of starts.
  if (open.count == OpenComposites::kMax) return false;
  for (std::size_t i = 0; i < open.count; ++i) {
    if (open.starts[i] == gs) return false;  // a component cycle
  }
  open.starts[open.count++] = gs;
  bool ok = true;
  for (bool more = true; ok && more;) {
    auto component = read_component(r);
    if (!component) {
      ok = false;
      break;
    }
    more = component->more;
    // The budget is shared by the whole outline and never given back. A composite of 100
    // components with 100 each would need 10,100 and stops at 4,096.
    if (open.components_left == 0) {
      ok = false;
      break;
    }
    --open.components_left;
    auto range = loca.glyph_range(font, component->glyph);
    // The composed transform is passed down, so a leaf's points are transformed once however deep
    // it is nested.
    ok = range && append_any<kRoute>(glyf, font, loca, range->first, range->second,
                                     component->transform.then(transform), open, sink, scratch);
  }
  // Popped on failure too, so the list names only the glyphs enclosing the current one. The same
  // component may therefore appear twice side by side without counting as a cycle.
  --open.count;
  return ok;
}

}  // namespace

bool append_simple_glyph(Reader& r, std::uint16_t contour_count, const Transform& t,
                         OutlineSink& sink, std::size_t& points_left, GlyfScratch& scratch,
                         OutlineRoute route) {
  if (route == OutlineRoute::Plain)
    return append_simple_plain(r, contour_count, t, sink, points_left, scratch);
  // The slack is 0 because a bare reader tells nothing about the bytes after its data, so the
  // decoder must not read beyond them.
  return append_simple_fast(r, contour_count, t, sink, points_left, 0, scratch);
}

std::optional<tovu_gfx::Path> simple_glyph_outline(Reader& r, std::uint16_t contour_count,
                                                   const Transform& transform,
                                                   std::size_t& points_left,
                                                   OutlineScratch& scratch) {
  PathWriter writer(scratch.path);
  // On failure the half-written outline is dropped by returning before finish.
  if (!append_simple_fast(r, contour_count, transform, writer, points_left, 0, scratch.glyf)) {
    return std::nullopt;
  }
  return writer.finish();
}

bool Glyf::append_glyph(Bytes font, const Loca& loca, std::size_t gs, std::size_t ge,
                        const Transform& transform, OpenComposites& open, OutlineSink& sink,
                        GlyfScratch& scratch) const {
  // Uses the caller's open list, so its nesting and budgets carry on from what has already been
  // expanded.
  return append_any<OutlineRoute::Fast>(*this, font, loca, gs, ge, transform, open, sink, scratch);
}

bool Glyf::decompose(Bytes font, const Loca& loca, std::size_t glyph_start, std::size_t glyph_end,
                     OutlineSink& sink, GlyfScratch& scratch, OutlineRoute route) const {
  // A fresh list for each top-level glyph, so one costly glyph leaves the next its full budget.
  OpenComposites open;
  if (route == OutlineRoute::Plain) {
    return append_any<OutlineRoute::Plain>(*this, font, loca, glyph_start, glyph_end,
                                           Transform::IDENTITY, open, sink, scratch);
  }
  return append_glyph(font, loca, glyph_start, glyph_end, Transform::IDENTITY, open, sink, scratch);
}

std::optional<tovu_gfx::Path> Glyf::outline(Bytes font, const Loca& loca, std::size_t glyph_start,
                                            std::size_t glyph_end, OutlineScratch& scratch) const {
  PathWriter writer(scratch.path);
  OpenComposites open;
  // The sink type here is PathWriter itself. append_simple_fast is explicitly instantiated for
  // OutlineSink and PathWriter, so a further sink type needs its own instantiation beside them.
  if (!append_any<OutlineRoute::Fast>(*this, font, loca, glyph_start, glyph_end,
                                      Transform::IDENTITY, open, writer, scratch.glyf))
    return std::nullopt;
  return writer.finish();
}

}  // namespace tovu_text::opentype
