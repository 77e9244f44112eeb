#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tovu_gfx/display/display_list.h"

namespace tovu_gfx {

// Records drawing commands for a frame. Keeps the accumulated transform and the root-space
// bounds of open clips for its users; commands themselves stay in local coordinates.
class Canvas {
 public:
  explicit Canvas(float scale) : scale_(scale) {}

  // Starts an empty recording at `scale` in the storage of `old`, a list this canvas or another
  // finished earlier: its command list and glyph lists are filled again instead of allocated.
  void restart(float scale, DisplayList old);
  // Takes the storage of a finished list back now, between a finish and the next restart, for
  // that restart (given no list of its own) to record into. Call it right after the list is
  // drawn, while its memory is still warm.
  void take_back(DisplayList old);
  // Starts a recording at `scale` that already holds the commands of `drawn`: a frame that draws
  // what a list finished before holds hands that list on instead of recording it again.
  void resume(float scale, DisplayList drawn);
  // An empty glyph list for a run, with the room of one from the list given to `restart` while
  // any is left. Runs taken in the same order frame after frame get back their own lists.
  std::vector<Glyph> glyph_list();
  // The same list still holding the glyphs it held, for a caller that overwrites them.
  std::vector<Glyph> kept_glyph_list();

  float scale() const { return scale_; }
  std::size_t len() const { return commands_.size(); }
  Transform current_transform() const {
    return transforms_.empty() ? Transform::IDENTITY : transforms_.back();
  }
  std::optional<Rect> clip_bounds() const {
    if (clip_bounds_.empty()) return std::nullopt;
    return clip_bounds_.back();
  }
  // The same where they are kept, for a caller reading them per node without copies: valid until
  // the next push or pop.
  const Transform& transform_ref() const {
    return transforms_.empty() ? Transform::IDENTITY : transforms_.back();
  }
  const Rect* clip_bounds_ref() const {
    return clip_bounds_.empty() ? nullptr : &clip_bounds_.back();
  }
  const std::vector<DrawCmd>& commands() const { return commands_; }

  void record(DrawCmd command) { commands_.push_back(std::move(command)); }
  void fill(Paint paint, Shape shape) { emplace<cmd::Fill>(std::move(paint), std::move(shape)); }
  void stroke(Paint paint, Shape shape, StrokeStyle style) {
    emplace<cmd::Stroke>(std::move(paint), std::move(shape), std::move(style));
  }
  // The same for a box and a paint someone keeps: both copied straight into the command, with no
  // paint and shape made aside and moved in.
  void fill(const Paint& paint, const RoundedRect& box) { emplace<cmd::Fill>(paint, box); }
  void stroke(const Paint& paint, const RoundedRect& box, const StrokeStyle& style) {
    emplace<cmd::Stroke>(paint, box, style);
  }
  // Moves the commands onto the end (replaying drawing kept from an earlier frame).
  void append(std::vector<DrawCmd>&& commands);
  // Copies of the commands onto the end, their glyph runs in lists as `glyph_list` hands them
  // out: replaying a drawing someone else keeps costs no allocation once warm.
  void append_copies(std::span<const DrawCmd> commands);
  // Copies of the commands from `index` on; stops the program if index is past the end.
  DisplayList recorded_since(std::size_t index) const;

  void push_transform(const Transform& local);
  void pop_transform();
  void push_clip(const Rect& rect);
  void push_clip(const RoundedRect& rect);
  void pop_clip();
  void push_layer(std::optional<std::uint64_t> cache_key, float opacity, BlendMode blend);
  void pop_layer();
  void draw_glyphs(GlyphRun run) { emplace<cmd::Glyphs>(std::move(run)); }
  // Records a run in `paint` whose glyphs the caller then writes into the list returned: the
  // list of kept_glyph_list, in place, so that no run is built aside and moved in. Valid until
  // the next command is recorded.
  std::vector<Glyph>& draw_kept_glyphs(const Paint& paint);
  void draw_shadow(const RoundedRect& rect, const BoxShadow& shadow) {
    emplace<cmd::Shadow>(rect, shadow);
  }
  void backdrop_blur(const RoundedRect& rect, float radius) {
    emplace<cmd::BackdropBlur>(rect, radius);
  }

  // The list of everything recorded; open pushes are not checked.
  DisplayList finish() &&;

 private:
  // Builds the command where it is kept: going through a DrawCmd temporary cost a move and a
  // destruction through the variant's tables for every command recorded.
  template <class C, class... Args>
  void emplace(Args&&... args) {
    commands_.emplace_back(std::in_place_type<C>, std::forward<Args>(args)...);
  }
  void push_clip_bounds(const Rect& local);

  std::vector<DrawCmd> commands_;
  float scale_;
  std::vector<Transform> transforms_;
  std::vector<Rect> clip_bounds_;
  std::uint64_t layers_ = 0;
  std::size_t finished_len_ = 0;  // what the last finished list held: the room a restart keeps
  std::vector<std::vector<Glyph>> spare_glyphs_;  // last run first
  bool taken_back_ = false;                       // a list taken back since the last restart
};

// The root-space bounds of `local` under `t`: its four corners, transformed and folded in order
// by point_bounds. The plain route, which tests compare the other with.
Rect transformed_bounds_plain(const Transform& t, const Rect& local);
// The same bit for bit. A translation (or none) of a finite box, the clips of most frames, moves
// each edge by the offset alone: no products and no fold of four corners.
inline Rect transformed_bounds(const Transform& t, const Rect& local) {
  // With finite numbers, 1·x + (±0·y) + e is x + e: a zero x leaves e, or +0 when e is +0. Only
  // an offset of -0 keeps the sign of the zero before it, and so takes the plain route.
  const Rect& r = local;
  const bool finite = (r.min.x - r.min.x) + (r.min.y - r.min.y) + (r.max.x - r.max.x) +
                          (r.max.y - r.max.y) + (t.e - t.e) + (t.f - t.f) ==
                      0;
  if (!(t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0 && finite) ||
      std::bit_cast<std::uint32_t>(t.e) == 0x80000000u ||
      std::bit_cast<std::uint32_t>(t.f) == 0x80000000u) {
    return transformed_bounds_plain(t, local);
  }
  const float x0 = r.min.x + t.e, x1 = r.max.x + t.e, y0 = r.min.y + t.f, y1 = r.max.y + t.f;
  // No NaN comes of finite sums: point_bounds' comparisons over the corners (x0, y0), (x1, y0),
  // (x1, y1), (x0, y1), in which only the second corner of each axis can win.
  return Rect{{x1 < x0 ? x1 : x0, y1 < y0 ? y1 : y0}, {x1 > x0 ? x1 : x0, y1 > y0 ? y1 : y0}};
}

// The root-space bounds of the clips open once `local` is pushed under `t` inside the open
// clip's bounds `open` (none: no clip open): an empty cut is the empty box at the origin. The
// plain route, which tests compare the other with.
Rect pushed_clip_bounds_plain(const Transform& t, const Rect* open, const Rect& local);
#if defined(__SSE2__)
// transformed_bounds in four lanes (min x, min y, max x, max y) where it takes its short route: a
// move by offsets that are not -0, with the moved box finite (then so are the box and the
// offsets). False elsewhere, `out` untouched.
[[gnu::always_inline]] inline bool moved_bounds(const Transform& t, const Rect& local,
                                                __m128& out) {
  static_assert(sizeof(Rect) == 4 * sizeof(float) && sizeof(Transform) == 6 * sizeof(float));
  const __m128 unit = _mm_cmpeq_ps(_mm_loadu_ps(&t.a), _mm_setr_ps(1, 0, 0, 1));
  const __m128i ef = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t.e));
  const __m128 offsets = _mm_castsi128_ps(_mm_unpacklo_epi64(ef, ef));   // e f e f
  const __m128 moved = _mm_add_ps(_mm_loadu_ps(&local.min.x), offsets);  // x0 y0 x1 y1
  const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(moved, moved), _mm_setzero_ps());
  const int negative_zero = _mm_movemask_epi8(
      _mm_cmpeq_epi32(_mm_castps_si128(offsets), _mm_set1_epi32(static_cast<int>(0x80000000u))));
  if (_mm_movemask_ps(_mm_and_ps(unit, finite)) != 15 || negative_zero != 0) return false;
  // min as x1 < x0 ? x1 : x0, max as x1 > x0 ? x1 : x0, the operand order kept.
  const __m128 swapped = _mm_shuffle_ps(moved, moved, _MM_SHUFFLE(1, 0, 3, 2));
  out = _mm_shuffle_ps(_mm_min_ps(swapped, moved), _mm_max_ps(moved, swapped),
                       _MM_SHUFFLE(3, 2, 1, 0));
  return true;
}
#endif

// The same bit for bit, four lanes at a time where transformed_bounds takes its short route (a
// move by offsets that are not -0, the moved box finite): most clips are pushed there.
inline Rect pushed_clip_bounds(const Transform& t, const Rect* open, const Rect& local) {
#if defined(__SSE2__)
  if (__m128 b; moved_bounds(t, local, b)) {
    if (open) {
      // std::max(b, c) is c > b ? c : b and std::min(b, c) is c < b ? c : b.
      const __m128 c = _mm_loadu_ps(&open->min.x);
      b = _mm_shuffle_ps(_mm_max_ps(c, b), _mm_min_ps(c, b), _MM_SHUFFLE(3, 2, 1, 0));
      // Empty unless both the width and the height are above zero.
      const __m128 size = _mm_sub_ps(_mm_movehl_ps(b, b), b);
      if ((_mm_movemask_ps(_mm_cmpgt_ps(size, _mm_setzero_ps())) & 3) != 3) b = _mm_setzero_ps();
    }
    Rect bounds;
    _mm_storeu_ps(&bounds.min.x, b);
    return bounds;
  }
#endif
  return pushed_clip_bounds_plain(t, open, local);
}

}  // namespace tovu_gfx
