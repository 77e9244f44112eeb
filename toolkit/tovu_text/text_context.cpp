/*
 * Lays out text and draws layouts onto a canvas, keeping layouts, glyph masks and placed glyphs
 * for later draws. draw_runs sends a run either as masks set on quarter-pixel steps or as filled
 * outlines, then adds its lines. For mask runs it first asks PreparedRuns::find; on a miss, begin
 * and end enclose a recording that glyph_run_for fills. Recorded items point at entries of the
 * glyph cache, so they count as usable just while its number of evictions is unchanged. end_frame
 * lets go of what two frames have not used and packs the lists.
 */
#include "tovu_text/text_context.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tovu_text/layout/layout_builder.h"
#include "tovu_text/raster/decoration_lines.h"
#include "tovu_text/stop.h"

namespace tovu_text {

using tovu_core::geom::Transform;
using tovu_core::geom::Vec2;

std::uint32_t size_key(float size, float pixel_scale) {
  const double k = std::round(double{size} * double{pixel_scale} * 64.0);
  // Written as a negation so that NaN, which fails any comparison, ends up here together with zero
  // and negative sizes.
  if (!(k > 0)) return 0;
  // Converting a double that does not fit the integer type is undefined, so larger sizes stop at
  // the highest key.
  if (k >= double(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(k);
}

// The generation is read from fonts_ and not from the parameter, which has been moved from by
// then. This needs fonts_ to be declared before layouts_, as members are initialized in the order
// of their declaration.
TextContext::TextContext(collection::FontCollection fonts, std::size_t glyph_budget,
                         bool keep_prepared_runs)
    : fonts_(std::move(fonts)),
      glyphs_(glyph_budget),
      layouts_(fonts_.generation()),
      prepared_(keep_prepared_runs) {}

TextContext TextContext::create() {
  return with_fonts(collection::FontCollection::with_bundled_fonts());
}

TextContext TextContext::with_fonts(collection::FontCollection fonts, std::size_t glyph_budget,
                                    bool keep_prepared_runs) {
  return TextContext(std::move(fonts), glyph_budget, keep_prepared_runs);
}

// Goes through layout_spans with no spans, so a text laid out by either way is looked up in the
// same cache.
layout::TextLayout TextContext::layout(std::string_view text, const layout::TextStyle& style,
                                       const layout::LayoutOptions& options) {
  return layout_spans(text, style, {}, options);
}

layout::TextLayout TextContext::layout_spans(std::string_view text, const layout::TextStyle& style,
                                             std::span<const layout::TextSpan> spans,
                                             const layout::LayoutOptions& options) {
  const layout::LayoutRequest request{text, style, spans, options};
  // The build is handed over as a function, so a layout that is already held can be returned
  // without shaping the text again.
  return layouts_.get_or_build(request, fonts_.generation(), [&] {
    return layout::build_layout(text, style, spans, options, fonts_, plans_, bidi_);
  });
}

void TextContext::draw_layout(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout, float x,
                              float y) {
  draw_runs(canvas, layout, nullptr, {x, y});
}

// The paint given here replaces that of the runs for glyphs, outlines and lines alike.
void TextContext::draw_layout_in(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout,
                                 float x, float y, const tovu_gfx::Paint& paint) {
  draw_runs(canvas, layout, &paint, {x, y});
}

void TextContext::draw_runs(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout,
                            const tovu_gfx::Paint* paint, Vec2 origin) {
  ahead_.next();
  const raster::DeviceMapping& device = mappings_.of(canvas);
  // The origin goes in as bits, so the key matches on exact equality and 0.0 and -0.0 are
  // different keys. The paint is not part of it: what is kept are masks and positions, which do
  // not depend on the colour, so one recording serves draws in any paint.
  const PreparedRuns::Key key{layout.data().id, mappings_.made_from(),
                              std::bit_cast<std::uint32_t>(origin.x),
                              std::bit_cast<std::uint32_t>(origin.y)};
  const std::optional<PreparedRuns::Kept> kept = prepared_.find(key, glyphs_.evictions());
  // A recording starts just when nothing usable was kept. It can also be refused, and then the
  // runs are drawn without being recorded.
  const bool record = !kept && prepared_.begin(key, glyphs_.evictions());
  ahead_.note({&layout.data(), layout.runs().data(), prepared_.last_slot(),
               kept ? kept->items.data() : nullptr, kept ? kept->glyphs.data() : nullptr});
  std::size_t at = 0;        // the next run's header in `kept->items`
  std::size_t glyph_at = 0;  // and its first glyph in `kept->glyphs`
  // One object for all runs of the layout, as it remembers where the last lines ended.
  raster::DecorationLines decorations;
  for (const layout::PositionedRun& run : layout.runs()) {
    const tovu_gfx::Paint& p = paint ? *paint : run.paint;
    if (device.masks && device.pixel_scale * run.size <= kMaxMaskSize) {
      if (kept) {
        // The same layout, origin and mapping give the same runs the same way: one header each.
        const std::span<const PreparedRuns::Item> items = kept->items;
        // The order of the checks matters: with at below the size, the subtraction cannot wrap
        // around. A list of 5 items with the header at 0 leaves room for 4.
        if (at >= items.size() || items.size() - at - 1 < items[at].n ||
            kept->glyphs.size() - glyph_at < items[at].drawn) {
          stop_program("kept glyphs do not match the layout they were made for");
        }
        const std::size_t n = items[at].n;
        const std::size_t drawn = items[at].drawn;
        draw_run_from(canvas, run, p, items.subspan(at + 1, n),
                      kept->glyphs.subspan(glyph_at, drawn));
        // Steps over the header and its items. A run of three glyphs, one of them a space with an
        // empty mask, has n 3 and drawn 2: at moves by 4 and glyph_at by 2.
        at += 1 + n;
        glyph_at += drawn;
      } else {
        canvas.draw_glyphs(glyph_run_for(canvas, run, p, device, origin, record));
      }
    } else {
      // Large or transformed text: outlines, which stay exact under any transform.
      const float upem = static_cast<float>(run.font.units_per_em());
      // Font units to layout units: size 16 with 1000 units per em gives 0.016.
      const float s = upem > 0 ? run.size / upem : 0.0f;
      for (const layout::PositionedGlyph& g : run.glyphs) {
        if (g.glyph >= run.font.glyph_count()) continue;
        const std::optional<tovu_gfx::Path> outline = run.font.outline(g.glyph, outlines_);
        if (!outline || outline->is_empty()) continue;
        const float x = origin.x + run.x + g.x;
        const float y = origin.y + run.baseline + g.y;
        // The negative y scale turns the outline over, because font coordinates go up while canvas
        // coordinates go down.
        canvas.fill(p, tovu_gfx::Shape(outline->transform(Transform{s, 0, 0, -s, x, y})));
      }
    }
    // A run without lines makes none and leaves where the last lines ended as it was.
    if (run.underline || run.strikethrough) {
      const raster::DecorationRects rects = decorations.rects_for(run, device, origin);
      if (rects.underline) canvas.fill(p, tovu_gfx::Shape(*rects.underline));
      if (rects.strikethrough) canvas.fill(p, tovu_gfx::Shape(*rects.strikethrough));
    }
  }
  // The number of evictions is read again here, as the glyphs looked up for this very layout may
  // have pushed others out.
  if (record) prepared_.end(glyphs_.evictions());
}

// Looks up a mask for each glyph, sets it on the pixel grid and returns the run. While recording
// it also writes a header, one item for each look-up and one glyph for each mask that is drawn,
// the form in which draw_runs reads them back.
tovu_gfx::GlyphRun TextContext::glyph_run_for(tovu_gfx::Canvas& canvas,
                                              const layout::PositionedRun& run,
                                              const tovu_gfx::Paint& paint,
                                              const raster::DeviceMapping& device, Vec2 origin,
                                              bool record) {
  tovu_gfx::GlyphRun out{canvas.glyph_list(), paint};
  out.glyphs.reserve(run.glyphs.size());
  const std::size_t header = prepared_.pushed();
  const std::size_t first_glyph = prepared_.pushed_glyphs();
  // An empty header holds the place; its counts are known after the loop and filled in by
  // set_count.
  if (record) prepared_.push({});
  const std::uint32_t key_size = size_key(run.size, device.pixel_scale);
  const std::uint64_t font_id = run.font.id();
  for (const layout::PositionedGlyph& g : run.glyphs) {
    // Snapping has to happen in device pixels, so the position goes to device space here and back
    // through from_device once it is rounded.
    const Vec2 p = device.to_device.apply({origin.x + run.x + g.x, origin.y + run.baseline + g.y});
    // Skipped before the look-up, so such a glyph leaves no item in the recording either.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    // Quarter-pixel steps across, whole rows down.
    const float q = raster::round_half_away(p.x * 4.0f);
    // With p.x at 10.3, q is 41, the whole pixel 10 and the step 1, so the glyph is drawn as if at
    // 10.25. floor keeps this right left of zero: -0.3 gives q -1, pixel -1 and step 3, which is
    // -0.25.
    const float pixel_x = std::floor(q / 4.0f);
    const auto step = static_cast<std::uint8_t>(std::clamp(q - 4.0f * pixel_x, 0.0f, 3.0f));
    const raster::CacheEntry& e = glyphs_.get({font_id, key_size, g.glyph, step}, run.font);
    if (e.mask.width() == 0 || e.mask.height() == 0) {
      // An empty mask is drawn nowhere, but its look-up is recorded, so that a later draw from the
      // recording marks this entry as used as well.
      if (record) prepared_.push({&e});
      continue;
    }
    const Vec2 at = device.from_device.apply({pixel_x + e.x, raster::round_half_away(p.y) + e.y});
    out.glyphs.push_back({e.mask, at.x, at.y});
    if (record) {
      prepared_.push({&e});
      prepared_.push_glyph(out.glyphs.back());
    }
  }
  if (record) {
    // The header itself is not counted, hence the - 1.
    prepared_.set_count(header, static_cast<std::uint32_t>(prepared_.pushed() - header - 1),
                        static_cast<std::uint32_t>(prepared_.pushed_glyphs() - first_glyph));
  }
  return out;
}

void TextContext::draw_run_from(tovu_gfx::Canvas& canvas, const layout::PositionedRun& run,
                                const tovu_gfx::Paint& paint,
                                std::span<const PreparedRuns::Item> items,
                                std::span<const tovu_gfx::Glyph> glyphs) {
  // Every look-up the glyphs were placed with counts as a use again, in the same order.
  std::uint64_t tick = glyphs_.take_ticks(items.size());
  for (const PreparedRuns::Item& item : items) raster::GlyphCache::mark_used(*item.entry, tick++);
  // The list this run had last frame, most likely with these very glyphs: those it holds are
  // written over in place, so that an unchanged mask's shared count is not touched.
  std::vector<tovu_gfx::Glyph>& out = canvas.draw_kept_glyphs(paint);
  out.reserve(run.glyphs.size());
  // The lists may differ in length: with 5 old and 3 new glyphs, 3 are written over and 2 erased;
  // with 3 old and 5 new ones, 3 are written over and 2 added.
  const std::size_t over = std::min(out.size(), glyphs.size());
  std::copy(glyphs.begin(), glyphs.begin() + static_cast<std::ptrdiff_t>(over), out.begin());
  if (over < glyphs.size()) {
    out.insert(out.end(), glyphs.begin() + static_cast<std::ptrdiff_t>(over), glyphs.end());
  } else {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(over), out.end());
  }
}

// [SECTION] Prepared runs

TextContext::PreparedRuns& TextContext::PreparedRuns::operator=(const PreparedRuns& other) {
  // Just the setting is copied. The kept items point at entries of the glyph cache they were
  // recorded with, and the slot pointers into the other object's table, so a copy starts empty.
  if (this == &other) return *this;
  slots_.clear();
  items_.clear();
  spare_.clear();
  glyphs_.clear();
  spare_glyphs_.clear();
  live_items_ = {};
  // Starting at 2 puts frame 0, the mark of a slot not in use, before the previous frame, so a
  // fresh slot does not look live.
  frame_ = 2;
  used_ = 0;
  recording_ = nullptr;
  last_slot_ = nullptr;
  enabled_ = other.enabled_;
  return *this;
}

// Inline: every draw looks its key up.
[[gnu::always_inline]] inline std::size_t TextContext::PreparedRuns::home(const Key& key) const {
  // Two words of the mapping are enough to spread the keys; keys that differ elsewhere in it share
  // a home and are told apart by the full comparison. The mask at the end needs a power of two as
  // the number of slots.
  std::uint64_t h = key.layout * 0x9E3779B97F4A7C15ull;
  h ^= (std::uint64_t{key.x} << 32 | key.y) * 0xC2B2AE3D27D4EB4Full;
  h ^= (std::uint64_t{key.mapping[4]} << 32 | key.mapping[5]) * 0x165667B19E3779F9ull;
  h ^= h >> 32;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

// Looks at up to kProbes slots from the home of the key on. A dead slot does not end the search,
// since slots die in place and the key may lie behind one.
std::optional<TextContext::PreparedRuns::Kept> TextContext::PreparedRuns::find(
    const Key& key, std::uint64_t evictions) {
  last_slot_ = nullptr;
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(key);
  for (std::size_t k = 0; k < kProbes; ++k, i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!live(s) || !(s.key == key)) continue;
    last_slot_ = &s;
    // Something has been evicted since the recording, so its pointers may lead to entries that are
    // gone. The slot is still noted as the last one, and begin can record into it again.
    if (s.evictions != evictions) return std::nullopt;
    // Parity is enough to tell the two live frames apart. A slot from frame 6 found in frame 7
    // moves its count from live_items_[0] to live_items_[1], and used_ counts it once for this
    // frame.
    if (s.frame != frame_) {
      // Last made in the frame before: it stays through the next one too.
      live_items_[s.frame & 1] -= s.count;
      live_items_[frame_ & 1] += s.count;
      s.frame = frame_;
      ++used_;
    }
    // The spans point into the lists and hold until something is pushed or packed. draw_runs keeps
    // to this by not recording while it reads kept items.
    return Kept{std::span<const Item>(items_.data() + s.begin, s.count),
                std::span<const tovu_gfx::Glyph>(glyphs_.data() + s.glyphs_begin, s.glyphs_count)};
  }
  return std::nullopt;
}

// Chooses the slot for a recording and notes where the lists end now. It returns false when
// keeping is off, the list is full or all probed slots are live with other keys.
bool TextContext::PreparedRuns::begin(const Key& key, std::uint64_t evictions) {
  recording_ = nullptr;
  if (!enabled_ || items_.size() >= kMaxItems) return false;
  if (slots_.empty()) grow(256);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(key);
  Slot* free = nullptr;
  for (std::size_t k = 0; k < kProbes; ++k, i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!live(s)) {
      // The first dead slot is remembered but the search goes on, because the same key may lie
      // further along and must not end up in two slots.
      if (!free) free = &s;
    } else if (s.key == key) {
      // Kept before an eviction: made again in its place, its old items dropped.
      free = &s;
      live_items_[s.frame & 1] -= s.count;
      s.count = 0;
      break;
    }
  }
  if (!free) return false;
  free->key = key;
  free->evictions = evictions;
  recording_ = free;
  last_slot_ = free;
  recording_at_ = items_.size();
  recording_glyphs_at_ = glyphs_.size();
  return true;
}

void TextContext::PreparedRuns::end(std::uint64_t evictions) {
  Slot* s = recording_;
  recording_ = nullptr;
  if (!s) return;
  // An eviction during the recording may have removed an entry recorded earlier in it. The slot is
  // marked unused and both lists are cut back to where they stood at begin.
  if (evictions != s->evictions) {
    s->frame = 0;
    items_.resize(recording_at_);
    glyphs_.erase(glyphs_.begin() + static_cast<std::ptrdiff_t>(recording_glyphs_at_),
                  glyphs_.end());
    return;
  }
  // A slot recorded a second time in one frame is not counted again.
  if (s->frame != frame_) ++used_;
  s->frame = frame_;
  s->begin = static_cast<std::uint32_t>(recording_at_);
  s->count = static_cast<std::uint32_t>(items_.size() - recording_at_);
  s->glyphs_begin = static_cast<std::uint32_t>(recording_glyphs_at_);
  s->glyphs_count = static_cast<std::uint32_t>(glyphs_.size() - recording_glyphs_at_);
  live_items_[frame_ & 1] += s->count;
}

void TextContext::PreparedRuns::end_frame() {
  if (slots_.empty()) return;
  // In the new frame 8 the total at index 0 still belongs to frame 6 and is cleared, while that of
  // frame 7 stays at index 1.
  ++frame_;
  // The slots last used in the frame before last are no longer live.
  live_items_[frame_ & 1] = 0;
  const std::size_t live = live_items_[0] + live_items_[1];
  // Packs once dead items outnumber live ones: of 100 items with 40 live, 60 are dead and the list
  // is packed; with 50 live it is left as it is.
  if (items_.size() - live > live) pack();
  // Both lists with the room of the larger, made now rather than in a later frame: packing
  // into the spare list and then growing the list that takes over must not allocate.
  if (spare_.capacity() < items_.capacity()) spare_.reserve(items_.capacity());
  if (items_.capacity() < spare_.capacity()) items_.reserve(spare_.capacity());
  if (spare_glyphs_.capacity() < glyphs_.capacity()) spare_glyphs_.reserve(glyphs_.capacity());
  if (glyphs_.capacity() < spare_glyphs_.capacity()) glyphs_.reserve(spare_glyphs_.capacity());
  // More than a quarter of the slots used in a frame: probes would grow long.
  if (used_ * 4 > slots_.size()) grow(slots_.size() * 2);
  used_ = 0;
}

// Gathers what the live slots hold into the spare lists and swaps these in. Positions change, so
// each live slot gets its new ones, and spans handed out by find before this no longer hold.
void TextContext::PreparedRuns::pack() {
  spare_.clear();
  spare_glyphs_.clear();
  for (Slot& s : slots_) {
    if (!live(s)) continue;
    const std::uint32_t at = static_cast<std::uint32_t>(spare_.size());
    spare_.insert(spare_.end(), items_.begin() + s.begin, items_.begin() + s.begin + s.count);
    s.begin = at;
    const std::uint32_t glyphs_at = static_cast<std::uint32_t>(spare_glyphs_.size());
    const auto first = glyphs_.begin() + s.glyphs_begin;
    // Moved rather than copied, so the shared counts of the masks need not go up and down.
    spare_glyphs_.insert(spare_glyphs_.end(), std::make_move_iterator(first),
                         std::make_move_iterator(first + s.glyphs_count));
    s.glyphs_begin = glyphs_at;
  }
  items_.swap(spare_);
  spare_.clear();
  glyphs_.swap(spare_glyphs_);
  // The old list now holds moved-from glyphs and those of dead slots; clearing it lets go of the
  // masks of the latter but keeps the memory for the next packing.
  spare_glyphs_.clear();
}

// Puts the live slots into a larger table; items and glyphs stay where they are. The number of
// slots must be a power of two: it begins at 256 and doubles, first when 65 slots are used in one
// frame. A slot that finds no room within kProbes is left out, and its layout is recorded again
// when it is next drawn.
void TextContext::PreparedRuns::grow(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  // The new table has to be in place before home() is called, which takes its mask from the size
  // of slots_.
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (!live(s)) continue;
    std::size_t i = home(s.key);
    for (std::size_t k = 0; k < kProbes; ++k, i = (i + 1) & mask) {
      if (live(slots_[i])) continue;
      slots_[i] = s;
      break;
    }
  }
}

}  // namespace tovu_text
