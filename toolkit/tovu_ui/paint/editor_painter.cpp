/*
 * Paints an editable text field in back-to-front order, with all parts placed from one text layout
 * and one origin. That origin combines the content box, the scroll offset and, for a single line,
 * vertical centring. Selection, composition and caret rectangles come from the layout in its own
 * coordinates and are shifted by the origin. The frame's layout is used when given; otherwise a
 * local one stands in for the length of the call.
 */
#include "tovu_ui/paint/editor_painter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovu_ui::paint {
namespace {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;
namespace tl = tovu_text::layout;

tl::TextAlign align_of(const style::ResolvedStyle& style) {
  return style.text_align;
}

tl::LayoutOptions editor_options(const frame::EditorContent& editor,
                                 const style::ResolvedStyle& style, const Rect& box) {
  // A single line gets no width, so it runs on past the box and scrolling brings the rest into
  // view.
  return {
      .width = editor.multiline ? std::optional<float>(std::max(0.0f, box.width())) : std::nullopt,
      .align = align_of(style),
      .wrap = editor.multiline ? tl::WrapMode::Word : tl::WrapMode::NoWrap,
      .max_lines = std::nullopt,
      .overflow = tl::TextOverflow::Clip,
      .direction = tl::TextDirection::Auto};
}

// Laid out separately because the field's own layout is of the empty text. The placeholder is
// dereferenced unchecked, so the caller must test it first. It stays unwrapped even in a multiline
// field.
void draw_placeholder(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text,
                      const frame::Node& node, const frame::EditorContent& editor, Vec2 origin) {
  tl::TextStyle style = node.style->text_style();
  style.paint = tovu_gfx::Paint::solid(editor.placeholder_color);
  const tl::LayoutOptions options{.width = std::nullopt,
                                  .align = align_of(*node.style),
                                  .wrap = tl::WrapMode::NoWrap,
                                  .max_lines = std::nullopt,
                                  .overflow = tl::TextOverflow::Clip,
                                  .direction = tl::TextDirection::Auto};
  text.draw_layout(canvas, text.layout(*editor.placeholder, style, options), origin.x, origin.y);
}

}  // namespace

void paint_editor(tovu_gfx::Canvas& canvas, tovu_text::TextContext& text, const frame::Node& node,
                  const frame::EditorContent& editor, const Rect& content_box,
                  const tl::TextLayout* frame_layout, float scale) {
  // Declared outside the branch because `layout` below may refer to it until the function ends.
  std::optional<tl::TextLayout> own;
  if (!frame_layout) {
    own = text.layout_spans(editor.text, node.style->text_style(), editor.spans,
                            editor_options(editor, *node.style, content_box));
  }
  const tl::TextLayout& layout = frame_layout ? *frame_layout : *own;

  Vec2 o = content_box.min - editor.scroll;
  // A single line sits in the middle of the box but never above its top.
  if (!editor.multiline) o.y += std::max((content_box.height() - layout.height()) * 0.5f, 0.0f);

  if (editor.selection && editor.selection->start < editor.selection->end) {
    const tovu_gfx::Paint highlight = tovu_gfx::Paint::solid(editor.selection_color);
    for (const Rect& r : layout.range_rects(editor.selection->start, editor.selection->end)) {
      canvas.fill(highlight, r.translate(o));
    }
  }

  if (!editor.text.empty()) {
    text.draw_layout(canvas, layout, o.x, o.y);
  } else if (editor.placeholder) {
    draw_placeholder(canvas, text, node, editor, o);
  }

  const tovu_gfx::Paint& ink = node.style->text_paint;
  if (editor.composition) {
    for (const Rect& r : layout.range_rects(editor.composition->start, editor.composition->end)) {
      // The underline is a bar 2 units high along the bottom of each rectangle, so a composition
      // broken over lines is marked on each.
      canvas.fill(ink, Rect{{r.min.x + o.x, r.max.y - 2 + o.y}, {r.max.x + o.x, r.max.y + o.y}});
    }
    return;  // no caret while composing
  }

  if (editor.caret && editor.caret_visible) {
    const Rect c = layout.caret_rect(editor.caret->offset, editor.caret->affinity);
    // One logical pixel, or two device pixels from scale 2 up; the left edge on a device pixel.
    const float s = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
    const float w = s < 2 ? 1.0f : 2.0f / s;
    // Centres the caret on its offset, then rounds in device pixels: at scale 2, a centre of 10.3
    // and width 1 give 9.8, or 19.6 device pixels, which rounds to 20 and returns as 10.
    const float x = std::round((c.min.x + o.x - w / 2) * s) / s;
    canvas.fill(ink, Rect{{x, c.min.y + o.y}, {x + w, c.max.y + o.y}});
  }
}

}  // namespace tovu_ui::paint
