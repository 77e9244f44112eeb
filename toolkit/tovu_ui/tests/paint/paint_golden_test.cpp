// Painted frames rendered whole and compared with stored PNGs (see golden_frame.h for what a
// mismatch leaves in the build folder).
#include <gtest/gtest.h>

#include "../golden_frame.h"
#include "tovu_ui/paint/frame_painter.h"

namespace tovu_ui::paint {
namespace {

using namespace std::chrono_literals;
using tovu_core::color::Color;
using tovu_core::geom::Vec2;
using tovu_gfx::Paint;

// Built on first use and then shared by the tests in this process.
tovu_text::TextContext& text_context() {
  static tovu_text::TextContext ctx = tovu_text::TextContext::create();
  return ctx;
}

// Channels run from 0 to 255 and wrap outside that range because of the casts; alpha is a fraction
// from 0 to 1.
Color rgb(int r, int g, int b, float a = 1) {
  return Color::from_rgba8(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b))
      .with_alpha(a);
}

// A scene over a logical `size`: node 0 is the backdrop filling it.
struct Scene {
  frame::RetainedFrame f;
  Vec2 size;

  // The backdrop has to go in first, without a parent, because add hangs later nodes under node 0
  // by default.
  Scene(Vec2 s, Color backdrop) : size(s) {
    style::ResolvedStyle root;
    root.background = Paint::solid(backdrop);
    add(Rect{{0, 0}, s}, root, std::nullopt);
  }

  // Appends a node and returns its index. Node and rect are pushed together, which keeps the two
  // arrays aligned. A given parent must already be in the tree, as it is indexed unchecked. Ids
  // follow the index, so node 3 gets 0x2003.
  NodeIndex add(const Rect& r, style::ResolvedStyle s, std::optional<NodeIndex> parent = 0) {
    frame::Node n;
    n.style = std::move(s);
    n.parent = parent;
    n.id = Id{0x2000 + f.tree.nodes.size()};
    const auto i = static_cast<NodeIndex>(f.tree.nodes.size());
    if (parent) f.tree.nodes[*parent].children.push_back(i);
    f.id_map[n.id] = i;
    f.tree.nodes.push_back(std::move(n));
    f.rects.rects.push_back(r);
    return i;
  }

  // Ghosts and painter memory start empty, so no earlier picture affects this one. The size stays
  // logical: 120 by 80 at scale 2 covers 240 by 160 pixels.
  void expect(const std::string& name, float scale) const {
    tovu_gfx::Canvas canvas(scale);
    ExitGhosts ghosts;
    PainterMemory memory;
    paint_frame(f, text_context(), canvas, ghosts, memory, scale);
    testing::expect_golden(name, std::move(canvas).finish(), size, scale);
  }
};

TEST(PaintGolden, CardWithUnequalBordersAndShadows) {
  Scene scene({120, 80}, rgb(232, 235, 240));
  style::ResolvedStyle card;
  card.background = Paint::solid(rgb(255, 255, 255));
  card.border.paint = Paint::solid(rgb(60, 100, 220));
  card.border.widths = {1, 6, 3, 6};
  card.corner_radii = {12, 4, 12, 4};
  card.box_shadows = {{{0, 2}, 6, 0, rgb(0, 0, 0, 0.35f), false},
                      {{3, 5}, 2, 1, rgb(200, 60, 40, 0.5f), false},
                      {{0, 2}, 4, 0, rgb(0, 0, 0, 0.4f), true}};
  // Leaves 14 units at each side, 12 above and 16 below, so shadows falling outside the card have
  // room to show.
  scene.add(Rect{{14, 12}, {106, 64}}, card);
  scene.expect("card_unequal_borders", 2);
}

TEST(PaintGolden, HalfFadedDialogOverABlurredBackdrop) {
  Scene scene({140, 90}, rgb(30, 32, 38));
  // Stripes behind the dialog, so the blur has edges to soften.
  for (int k = 0; k < 7; ++k) {
    style::ResolvedStyle stripe;
    stripe.background = Paint::solid(k % 2 ? rgb(240, 200, 60) : rgb(40, 150, 230));
    // Stripes 10 wide start every 20 units, so the backdrop shows between them and the last one
    // ends at 130.
    const float x = 20.0f * static_cast<float>(k);
    scene.add(Rect{{x, 0}, {x + 10, 90}}, stripe);
  }
  style::ResolvedStyle dialog;
  // Partly transparent, so the blurred stripes show through the fill.
  dialog.background = Paint::solid(rgb(250, 250, 252, 0.55f));
  dialog.corner_radii = {10, 10, 10, 10};
  dialog.backdrop_blur = 8;
  dialog.box_shadows = {{{0, 4}, 10, 0, rgb(0, 0, 0, 0.5f), false}};
  const NodeIndex d = scene.add(Rect{{24, 16}, {116, 74}}, dialog);
  style::Presence enter;
  enter.duration = 200ms;
  enter.opacity = 0;
  enter.scale = 0.9f;
  // The motion is pinned at 0.5 instead of being advanced by a clock, so the picture does not
  // depend on timing.
  scene.f.tree.nodes[d].enter = style::presence_motion::EnterMotion{enter, 0.5f};
  scene.expect("dialog_half_faded", 1);
}

TEST(PaintGolden, LabelWithABlurredTextShadow) {
  Scene scene({140, 40}, rgb(44, 48, 58));
  style::ResolvedStyle label;
  label.font_size = 20;
  label.font_weight = 700;
  label.text_paint = Paint::solid(rgb(255, 255, 255));
  label.padding = {6, 8, 6, 8};
  // The first shadow is soft and falls down and right, the second is hard and sits up and left, so
  // one picture covers text with and without blur.
  label.text_shadows = {{.offset_x = 1, .offset_y = 2, .blur = 4, .color = rgb(0, 0, 0, 0.9f)},
                        {.offset_x = -1, .offset_y = -1, .blur = 0, .color = rgb(255, 80, 80)}};
  const NodeIndex l = scene.add(Rect{{0, 0}, {140, 40}}, label);
  // Content is set through the returned index because add takes a style but no content.
  scene.f.tree.nodes[l].content = frame::content::Text{"Stereo 2.2", false};
  scene.expect("label_text_shadow", 2);
}

TEST(PaintGolden, FocusedEditorWithSelectionAndCaret) {
  Scene scene({180, 44}, rgb(24, 26, 32));
  style::ResolvedStyle field;
  field.background = Paint::solid(rgb(36, 40, 50));
  field.border.paint = Paint::solid(rgb(90, 140, 255));
  field.border.widths = {2, 2, 2, 2};
  field.corner_radii = {6, 6, 6, 6};
  field.padding = {8, 10, 8, 10};
  field.font_size = 15;
  field.text_paint = Paint::solid(rgb(230, 232, 238));
  const NodeIndex e = scene.add(Rect{{4, 4}, {176, 40}}, field);
  frame::EditorContent editor;
  editor.text = "Level 21 ready";
  // Byte offsets with the end excluded: 6 to 8 covers the "21", and the caret at 8 sits right
  // after it.
  editor.selection = frame::ByteRange{6, 8};
  editor.caret = tovu_text::layout::Caret{8, tovu_text::layout::Affinity::Downstream};
  editor.caret_visible = true;
  editor.selection_color = rgb(70, 110, 220, 0.6f);
  editor.placeholder_color = rgb(120, 120, 130);
  scene.f.tree.nodes[e].content = frame::content::Editor{editor};
  scene.expect("editor_focused", 2);
}

}  // namespace
}  // namespace tovu_ui::paint
