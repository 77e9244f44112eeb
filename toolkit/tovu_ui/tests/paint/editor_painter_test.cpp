/*
 * Checks the draw commands paint_editor records for a text field: text, placeholder, selection,
 * caret and composition bar. An Editor holds a node and its content; its paint() runs paint_editor
 * on a fresh Canvas, while drawn() records a bare layout at a chosen origin, so many checks simply
 * compare the two lists. Order within a list matters: selection fills come first, then the text,
 * and the caret or composition bar is last, which is why tests read got.back(). Painting and
 * measuring share one text context.
 */
#include "tovu_ui/paint/editor_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tovu_text/text_context.h"

namespace tovu_ui::paint {
namespace {

using tovu_core::color::Color;
using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;
using tovu_gfx::Canvas;
using tovu_gfx::DrawCmd;
using tovu_gfx::Paint;
namespace tl = tovu_text::layout;
namespace cmd = tovu_gfx::cmd;

// Built on the first call and then shared, so the layouts a test measures and those made while
// painting come from the same context.
tovu_text::TextContext& text_context() {
  static tovu_text::TextContext ctx = tovu_text::TextContext::create();
  return ctx;
}

// The three colours differ so that a command's paint tells which part of the field it belongs to.
const Color kInk{0.1f, 0.2f, 0.3f, 1};
const Color kHighlight{0.2f, 0.4f, 1, 1};
const Color kHint{0.5f, 0.5f, 0.5f, 1};

struct Editor {
  frame::Node node;
  frame::EditorContent content;

  explicit Editor(std::string text, bool multiline = false, float size = 16) {
    node.style.edit().font_size = size;
    node.style.edit().text_paint = Paint::solid(kInk);
    content.text = std::move(text);
    content.multiline = multiline;
    content.selection_color = kHighlight;
    content.placeholder_color = kHint;
  }

  // The layout the frame would keep for the field.
  tl::TextLayout layout(const Rect& box) const {
    // Only a multiline field is bounded by the box's width and wraps; a single line gets no width
    // at all. These options have to agree with the layout paint_editor uses when it is handed
    // none, or the whole-list comparisons fail.
    return text_context().layout_spans(
        content.text, node.style->text_style(), content.spans,
        {.width = content.multiline ? std::optional<float>(box.width()) : std::nullopt,
         .align = tl::TextAlign::Start,
         .wrap = content.multiline ? tl::WrapMode::Word : tl::WrapMode::NoWrap,
         .max_lines = std::nullopt,
         .overflow = tl::TextOverflow::Clip,
         .direction = tl::TextDirection::Auto});
  }

  // A null frame_layout leaves the painter to lay the text out itself; the scroll test expects the
  // same commands either way.
  std::vector<DrawCmd> paint(const Rect& box, float scale = 1,
                             const tl::TextLayout* frame_layout = nullptr) const {
    Canvas canvas(scale);
    paint_editor(canvas, text_context(), node, content, box, frame_layout, scale);
    return canvas.commands();
  }
};

// What drawing a layout alone at `origin` records.
std::vector<DrawCmd> drawn(const tl::TextLayout& layout, Vec2 origin, float scale = 1) {
  Canvas canvas(scale);
  text_context().draw_layout(canvas, layout, origin.x, origin.y);
  return canvas.commands();
}

// Looks at the half-open range [from, to) and skips commands that are not fills. Indexing is
// unchecked, so `to` must not exceed the list's size.
std::vector<Rect> fills(const std::vector<DrawCmd>& commands, std::size_t from, std::size_t to) {
  std::vector<Rect> out;
  for (std::size_t i = from; i < to; ++i) {
    if (const auto* f = std::get_if<cmd::Fill>(&commands[i])) out.push_back(f->shape.bounds());
  }
  return out;
}

TEST(EditorPainter, AnEmptyFieldDrawsItsPlaceholderWhereTextWouldBeAndTheCaretAtItsStart) {
  const Rect box = Rect::from_xywh(10, 20, 200, 40);
  Editor empty("");
  empty.content.placeholder = "Search";
  empty.content.caret = tl::Caret{0, tl::Affinity::Downstream};
  empty.content.caret_visible = true;
  const std::vector<DrawCmd> got = empty.paint(box);

  // The same word as text sits at the same place.
  Editor typed("Search");
  std::vector<DrawCmd> as_text = typed.paint(box);
  ASSERT_FALSE(as_text.empty());
  // The one extra command is the caret, drawn after the placeholder.
  ASSERT_EQ(got.size(), as_text.size() + 1);
  for (std::size_t i = 0; i < as_text.size(); ++i) {
    auto* g = std::get_if<cmd::Glyphs>(&as_text[i]);
    ASSERT_NE(g, nullptr);
    // Recolouring the typed glyphs leaves colour as the only difference allowed between
    // placeholder and text.
    g->run.paint = Paint::solid(kHint);
    EXPECT_EQ(got[i], as_text[i]) << i;
  }
  const float height = empty.layout(box).height();
  ASSERT_GT(height, 0);
  // A single line is centred in its box: a height of 20 would give 20 + (40 - 20) / 2 = 30.
  const float top = 20 + (40 - height) * 0.5f;
  const auto& caret = std::get<cmd::Fill>(got.back());
  EXPECT_EQ(caret.paint, Paint::solid(kInk));
  EXPECT_EQ(caret.shape.bounds(), (Rect{{10, top}, {11, top + height}}));
  // Blinked off, nothing but the placeholder.
  empty.content.caret_visible = false;
  EXPECT_EQ(empty.paint(box).size(), as_text.size());
}

TEST(EditorPainter, ScrollMovesTheTextAndATallSingleLineKeepsItsTop) {
  Editor multi("first line\nsecond line\nthird", true);
  multi.content.scroll = {0, 30};
  const Rect box = Rect::from_xywh(5, 50, 300, 40);
  const tl::TextLayout layout = multi.layout(box);
  // Multiline text starts at the box's top instead of being centred, so a scroll of 30 puts it at
  // 50 - 30 = 20.
  EXPECT_EQ(multi.paint(box), drawn(layout, {5, 20}));
  EXPECT_EQ(multi.paint(box, 1, &layout), drawn(layout, {5, 20}));

  // Taller than its box: the line starts at the top, never above it.
  Editor tall("Tall", false, 40);
  tall.content.scroll = {3, 0};
  const Rect low = Rect::from_xywh(0, 100, 100, 10);
  ASSERT_GT(tall.layout(low).height(), 10);
  EXPECT_EQ(tall.paint(low), drawn(tall.layout(low), {-3, 100}));
}

TEST(EditorPainter, TheCaretIsTwoDevicePixelsFromScaleTwoWithItsLeftEdgeOnAPixel) {
  struct Case {
    float scale;
    float width;
  };
  // Widths are in logical units. At scale 3, 2/3 of a unit is two device pixels; at 1.5 one unit
  // is 1.5 pixels, so only the left edge can be expected on a pixel boundary.
  for (const Case c : {Case{1, 1}, Case{1.5f, 1}, Case{2, 1}, Case{3, 2.0f / 3}}) {
    SCOPED_TRACE(c.scale);
    Editor e("caret");
    e.content.caret = tl::Caret{3, tl::Affinity::Downstream};
    e.content.caret_visible = true;
    // The fractional origin keeps an unsnapped caret from landing on a pixel merely because the
    // box does.
    const Rect box = Rect::from_xywh(10.3f, 4.1f, 100, 30);
    const std::vector<DrawCmd> got = e.paint(box, c.scale);
    const Rect r = std::get<cmd::Fill>(got.back()).shape.bounds();
    EXPECT_NEAR(r.width(), c.width, 1e-5f);
    const float device_left = r.min.x * c.scale;
    EXPECT_NEAR(device_left, std::round(device_left), 1e-3f);
    // Centred on the caret position within half a device pixel.
    const float at = e.layout(box).caret_rect(3, tl::Affinity::Downstream).min.x + 10.3f;
    // Snapping may shift the caret by half a device pixel, which is 0.25 units at scale 2; the
    // small addition absorbs float rounding.
    EXPECT_LE(std::abs(r.center().x - at), 0.5f / c.scale + 1e-4f);
  }
}

TEST(EditorPainter, ASelectionOverTwoLinesIsOneRectanglePerLineUnderTheText) {
  Editor e("first\nsecond", true);
  // Bytes 2 to 9, end excluded, cover "rst", the newline and "sec", so both lines are touched.
  e.content.selection = frame::ByteRange{2, 9};
  const Rect box = Rect::from_xywh(0, 0, 300, 100);
  const std::vector<DrawCmd> got = e.paint(box);
  // Guards the fixed indices below: two highlights and at least one text command.
  ASSERT_GE(got.size(), 3u);
  const std::vector<Rect> highlight = fills(got, 0, 2);
  ASSERT_EQ(highlight.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::get<cmd::Fill>(got[i]).paint, Paint::solid(kHighlight));
  }
  const tl::TextLayout layout = e.layout(box);
  // With the box at the origin and no scroll, layout coordinates are already canvas coordinates.
  EXPECT_EQ(highlight, layout.range_rects(2, 9));
  EXPECT_LT(highlight[0].max.y, highlight[1].max.y);
  // The rest is the text itself.
  const std::vector<DrawCmd> text = drawn(layout, {0, 0});
  EXPECT_EQ(std::vector<DrawCmd>(got.begin() + 2, got.end()), text);
  // An empty range highlights nothing.
  e.content.selection = frame::ByteRange{4, 4};
  EXPECT_EQ(e.paint(box), text);
}

TEST(EditorPainter, ACompositionIsUnderlinedAndHidesTheCaret) {
  Editor e("abcxydef");
  // Bytes 3 and 4 are "xy". The caret is set and visible, yet the count below leaves room for one
  // fill only, the bar.
  e.content.composition = frame::ByteRange{3, 5};
  e.content.caret = tl::Caret{3, tl::Affinity::Downstream};
  e.content.caret_visible = true;
  const Rect box = Rect::from_xywh(0, 0, 200, 30);
  const std::vector<DrawCmd> got = e.paint(box);
  const tl::TextLayout layout = e.layout(box);
  const Vec2 o{0, (30 - layout.height()) * 0.5f};
  const std::vector<DrawCmd> text = drawn(layout, o);
  ASSERT_EQ(got.size(), text.size() + 1);
  const auto& bar = std::get<cmd::Fill>(got.back());
  EXPECT_EQ(bar.paint, Paint::solid(kInk));
  const Rect piece = layout.range_rects(3, 5).at(0).translate(o);
  // The bar is the bottom 2 units of the composed piece, over its full width.
  EXPECT_EQ(bar.shape.bounds(), (Rect{{piece.min.x, piece.max.y - 2}, piece.max}));
}

}  // namespace
}  // namespace tovu_ui::paint
