#pragma once
// The UI's one entry to the text engine: fonts, shaping caches, cached layouts and glyph masks,
// and drawing of finished layouts onto a canvas.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovu_gfx/display/canvas.h"
#include "tovu_text/bidi/bidi_paragraph.h"
#include "tovu_text/collection/font_collection.h"
#include "tovu_text/layout/layout_cache.h"
#include "tovu_text/layout/layout_options.h"
#include "tovu_text/layout/text_layout.h"
#include "tovu_text/layout/text_span.h"
#include "tovu_text/layout/text_style.h"
#include "tovu_text/opentype/glyf.h"
#include "tovu_text/raster/device_mapping.h"
#include "tovu_text/raster/glyph_cache.h"
#include "tovu_text/shape/shape_plan_cache.h"

namespace tovu_text {

class TextContext {
 public:
  // Device sizes above this many pixels are drawn as outlines, not cached masks.
  static constexpr float kMaxMaskSize = 256;

  // With the carried fonts.
  static TextContext create();
  // `glyph_budget` is the glyph cache's. `keep_prepared_runs` off places and looks up every
  // glyph on every draw: the plain route tests compare with.
  static TextContext with_fonts(collection::FontCollection fonts,
                                std::size_t glyph_budget = raster::GlyphCache::kBudget,
                                bool keep_prepared_runs = true);

  layout::TextLayout layout(std::string_view text, const layout::TextStyle& style,
                            const layout::LayoutOptions& options);
  layout::TextLayout layout_spans(std::string_view text, const layout::TextStyle& style,
                                  std::span<const layout::TextSpan> spans,
                                  const layout::LayoutOptions& options);

  // Records the layout with its top left at (x, y), each run in its own paint.
  void draw_layout(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout, float x, float y);
  // The same with every run and decoration in `paint` (text shadows).
  void draw_layout_in(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout, float x, float y,
                      const tovu_gfx::Paint& paint);

  // Ends a UI frame: layouts unused for long go, and the glyphs prepared for draws not made
  // in this frame or the one before. Glyph masks do not age by frames.
  void end_frame() {
    layouts_.end_frame();
    prepared_.end_frame();
    ahead_.end_frame();
  }

  collection::FontCollection& fonts() { return fonts_; }
  const raster::GlyphCache& glyph_cache() const { return glyphs_; }
  const layout::LayoutCache& layout_cache() const { return layouts_; }

 private:
  // The glyphs of recent draws, placed and their masks looked up, by layout, origin and
  // transform: a UI frame draws the labels of the last one at the same places, and placing a
  // glyph and finding its mask cost far more than copying the result. A draw's glyphs are kept
  // until the end of the frame after the one it was last made in. They stay where they were
  // made, so a draw found again is handed out in place; once the dropped ones outweigh the kept,
  // the kept are packed into second lists that then take over. All lists keep their room, so
  // that a warm frame allocates nothing even while what it draws changes. The glyphs drawn are
  // kept as the canvas takes them, holding their masks, so that a run drawn again is one block
  // copied; a mask the glyph cache drops lives on until the draws that placed it are dropped.
  class PreparedRuns {
   public:
    // Everything a draw's placed glyphs follow from beside the glyph cache's contents: equal
    // keys place the same glyphs at the same points.
    struct Key {
      std::uint64_t layout = 0;                // LayoutData::id
      std::array<std::uint32_t, 7> mapping{};  // the canvas transform's and scale's bits
      std::uint32_t x = 0;                     // the origin's bits
      std::uint32_t y = 0;
      friend bool operator==(const Key&, const Key&) = default;
    };
    // A run's header (no entry; `n` look-ups follow, of which `drawn` glyphs were drawn) or a
    // glyph's look-up, in the order made.
    struct Item {
      const raster::CacheEntry* entry = nullptr;
      std::uint32_t n = 0;
      std::uint32_t drawn = 0;
    };
    // A draw's look-ups and the glyphs they drew, run after run.
    struct Kept {
      std::span<const Item> items;
      std::span<const tovu_gfx::Glyph> glyphs;
    };

    explicit PreparedRuns(bool enabled) : enabled_(enabled) {}
    // A copy starts empty: its entries would point into the original's glyph cache.
    PreparedRuns(const PreparedRuns& other) : enabled_(other.enabled_) {}
    PreparedRuns& operator=(const PreparedRuns& other);
    PreparedRuns(PreparedRuns&&) = default;
    PreparedRuns& operator=(PreparedRuns&&) = default;

    // The items kept for the key while the glyph cache has evicted nothing since they were
    // made. Valid until the next call of begin or end_frame.
    std::optional<Kept> find(const Key& key, std::uint64_t evictions);
    // The slot the last find answered from or begin started, for fetching it early next frame.
    const void* last_slot() const { return last_slot_; }
    // Starts keeping the items of a draw being made; false when there is no room.
    bool begin(const Key& key, std::uint64_t evictions);
    void push(const Item& item) { items_.push_back(item); }
    void push_glyph(const tovu_gfx::Glyph& glyph) { glyphs_.push_back(glyph); }
    std::size_t pushed() const { return items_.size(); }
    std::size_t pushed_glyphs() const { return glyphs_.size(); }
    void set_count(std::size_t header, std::uint32_t n, std::uint32_t drawn) {
      items_[header].n = n;
      items_[header].drawn = drawn;
    }
    // Ends the draw begun; `evictions` is the glyph cache's now: if it moved, the items may
    // point at entries gone and are dropped.
    void end(std::uint64_t evictions);
    void end_frame();

   private:
    struct Slot {
      Key key;
      std::uint64_t evictions = 0;
      std::uint64_t frame = 0;  // of the last use; 0 for none
      std::uint32_t begin = 0;  // in `items_`
      std::uint32_t count = 0;
      std::uint32_t glyphs_begin = 0;  // in `glyphs_`
      std::uint32_t glyphs_count = 0;
    };
    static constexpr std::size_t kProbes = 8;
    static constexpr std::size_t kMaxItems = std::size_t{1} << 20;

    bool live(const Slot& s) const { return s.frame != 0 && s.frame + 1 >= frame_; }
    std::size_t home(const Key& key) const;
    void grow(std::size_t slots);
    // Moves the items of live slots into `spare_` and makes it the list.
    void pack();

    std::vector<Slot> slots_;  // open addressing, a power of two in size
    std::vector<Item> items_;  // of live slots and of dropped ones, in the order made
    std::vector<Item> spare_;  // empty, with the room to pack `items_` into
    std::vector<tovu_gfx::Glyph> glyphs_;  // the same for the glyphs drawn
    std::vector<tovu_gfx::Glyph> spare_glyphs_;
    // Items of live slots by the parity of their frame: the older half goes when a frame ends.
    std::array<std::size_t, 2> live_items_{};
    std::uint64_t frame_ = 2;
    std::size_t used_ = 0;       // slots used in this frame
    Slot* recording_ = nullptr;  // the slot of the draw begun
    const void* last_slot_ = nullptr;
    std::size_t recording_at_ = 0;  // where its items start
    std::size_t recording_glyphs_at_ = 0;
    bool enabled_ = true;
  };

  // Where the draws of the last frame read, in the order they came: a frame draws its labels in
  // the order the one before did, so what the next draws will read (a layout, its runs, their
  // kept look-ups) is hinted while this one is drawn. The addresses are never dereferenced: one
  // may be stale, and a hint of it changes nothing.
  class DrawAhead {
   public:
    struct Draw {
      const void* layout = nullptr;
      const void* runs = nullptr;
      const void* slot = nullptr;
      const void* items = nullptr;
      const void* glyphs = nullptr;
    };
    // Fetches what the draw `kAhead` after this one read last frame.
    void next() {
      const std::size_t at = now_.size();
      if (at + kAhead < before_.size()) {
        const Draw& d = before_[at + kAhead];
        fetch(d.layout, 2);
        fetch(d.runs, 2);
        fetch(d.slot, 2);
        fetch(d.items, 1);
        fetch(d.glyphs, 1);
      }
    }
    // Notes what this draw read; past the room set aside nothing more is noted, so that a frame
    // drawing more than any before allocates nothing for it.
    void note(const Draw& d) {
      if (now_.capacity() == 0) now_.reserve(kRoom);
      if (now_.size() < now_.capacity()) now_.push_back(d);
    }
    void end_frame() {
      before_.swap(now_);
      now_.clear();
    }

   private:
    // The instruction is written out on x86-64: GCC 12 drops __builtin_prefetch of an address
    // read from a vector's element.
    static void fetch(const void* at, int lines) {
      for (int i = 0; i < lines; ++i) {
        const std::uintptr_t line = reinterpret_cast<std::uintptr_t>(at) + 64u * unsigned(i);
#if defined(__x86_64__)
        asm volatile("prefetcht0 (%0)" : : "r"(line));
#else
        __builtin_prefetch(reinterpret_cast<const void*>(line));
#endif
      }
    }
    static constexpr std::size_t kAhead = 2;
    static constexpr std::size_t kRoom = 4096;
    std::vector<Draw> now_;
    std::vector<Draw> before_;
  };

  TextContext(collection::FontCollection fonts, std::size_t glyph_budget, bool keep_prepared_runs);

  void draw_runs(tovu_gfx::Canvas& canvas, const layout::TextLayout& layout,
                 const tovu_gfx::Paint* paint, tovu_core::geom::Vec2 origin);
  // Fills a glyph list the canvas hands out, so that a warm frame allocates none; keeps the
  // look-ups in `prepared_` when `record` is set.
  tovu_gfx::GlyphRun glyph_run_for(tovu_gfx::Canvas& canvas, const layout::PositionedRun& run,
                                   const tovu_gfx::Paint& paint,
                                   const raster::DeviceMapping& device,
                                   tovu_core::geom::Vec2 origin, bool record);
  // Records the run from kept look-ups and glyphs, straight into the canvas's list.
  void draw_run_from(tovu_gfx::Canvas& canvas, const layout::PositionedRun& run,
                     const tovu_gfx::Paint& paint, std::span<const PreparedRuns::Item> items,
                     std::span<const tovu_gfx::Glyph> glyphs);

  collection::FontCollection fonts_;
  raster::GlyphCache glyphs_;
  shape::ShapePlanCache plans_;
  layout::LayoutCache layouts_;
  raster::MappingMemo mappings_;
  PreparedRuns prepared_;
  DrawAhead ahead_;
  opentype::OutlineScratch outlines_;  // what large text is outlined in
  bidi::BidiScratch bidi_;             // what new layouts resolve their paragraphs in
};

// The device size of text in 1/64 pixel, rounded half away from zero; 0 for negative or NaN.
std::uint32_t size_key(float size, float pixel_scale);

}  // namespace tovu_text
