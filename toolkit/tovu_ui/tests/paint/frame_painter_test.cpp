#include "tovu_ui/paint/frame_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <variant>
#include <vector>

#include "test_support/alloc_counter.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_ui/paint/debug_overlay.h"

namespace tovu_ui::paint {
namespace {

using tovu_core::color::Color;
using tovu_core::geom::Vec2;
using tovu_gfx::Canvas;
using tovu_gfx::DrawCmd;
using tovu_gfx::Paint;
namespace cmd = tovu_gfx::cmd;
using namespace std::chrono_literals;

tovu_text::TextContext& text_context() {
  static tovu_text::TextContext ctx = tovu_text::TextContext::create();
  return ctx;
}

const Paint kRed = Paint::solid({1, 0, 0, 1});

style::Presence motion(Duration duration, float opacity, float scale = 1, float dx = 0) {
  style::Presence m;
  m.duration = duration;
  m.opacity = opacity;
  m.scale = scale;
  m.offset_x = dx;
  return m;
}

// A frame of nodes; node i's parent is parents[i] (none for the first).
struct Frame {
  frame::RetainedFrame f;

  NodeIndex add(const Rect& r, style::ResolvedStyle s = {}, std::optional<NodeIndex> parent = {},
                std::uint8_t layer = 1) {
    frame::Node n;
    n.style = std::move(s);
    n.layer = layer;
    n.parent = parent;
    n.id = Id{0x1000 + f.tree.nodes.size()};
    NodeIndex i = static_cast<NodeIndex>(f.tree.nodes.size());
    if (parent) f.tree.nodes[*parent].children.push_back(i);
    f.id_map[n.id] = i;
    f.tree.nodes.push_back(std::move(n));
    f.rects.rects.push_back(r);
    return i;
  }

  std::vector<DrawCmd> paint(ExitGhosts& ghosts, PainterMemory& memory) const {
    Canvas canvas(1);
    paint_frame(f, text_context(), canvas, ghosts, memory, 1);
    return canvas.commands();
  }
  std::vector<DrawCmd> paint(ExitGhosts& ghosts) const {
    PainterMemory memory;
    return paint(ghosts, memory);
  }
  std::vector<DrawCmd> paint() const {
    ExitGhosts ghosts;
    return paint(ghosts);
  }
};

template <class T>
std::vector<T> all_of(const std::vector<DrawCmd>& list) {
  std::vector<T> out;
  for (const DrawCmd& c : list) {
    if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
  }
  return out;
}

template <class T>
std::ptrdiff_t first(const std::vector<DrawCmd>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (std::holds_alternative<T>(list[i])) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

const Rect kBox{{0, 0}, {100, 40}};

TEST(FramePainter, OpacityZeroDrawsAndCapturesNothing) {
  Frame fr;
  style::ResolvedStyle s;
  s.opacity = 0;
  s.background = kRed;
  s.exit = motion(200ms, 0);
  NodeIndex a = fr.add(kBox, s);
  style::ResolvedStyle child;
  child.background = kRed;
  fr.add(kBox, child, a);
  ExitGhosts ghosts;
  EXPECT_TRUE(fr.paint(ghosts).empty());
  EXPECT_TRUE(ghosts.previous.empty());
}

TEST(FramePainter, BackdropBlurOrderAroundTheOpacityLayer) {
  style::ResolvedStyle s;
  s.backdrop_blur = 10;
  s.background = kRed;
  s.box_shadows = {tovu_gfx::BoxShadow{}};
  {
    s.opacity = 0.5f;
    Frame fr;
    fr.add(kBox, s);
    auto list = fr.paint();
    auto blur = all_of<cmd::BackdropBlur>(list);
    ASSERT_EQ(blur.size(), 1u);
    EXPECT_FLOAT_EQ(blur[0].radius, 5);
    EXPECT_LT(first<cmd::BackdropBlur>(list), first<cmd::PushLayer>(list));
    EXPECT_LT(first<cmd::PushLayer>(list), first<cmd::Shadow>(list));
    EXPECT_FLOAT_EQ(all_of<cmd::PushLayer>(list)[0].opacity, 0.5f);
  }
  {
    s.opacity = 1;
    Frame fr;
    fr.add(kBox, s);
    auto list = fr.paint();
    EXPECT_EQ(first<cmd::PushLayer>(list), -1);
    EXPECT_LT(first<cmd::Shadow>(list), first<cmd::BackdropBlur>(list));
    EXPECT_LT(first<cmd::BackdropBlur>(list), first<cmd::Fill>(list));
  }
}

TEST(FramePainter, BorderShapes) {
  style::ResolvedStyle s;
  s.border.paint = kRed;
  s.corner_radii = {8, 8, 8, 8};
  {
    s.border.widths = {2, 2, 2, 2};
    Frame fr;
    fr.add(kBox, s);
    auto strokes = all_of<cmd::Stroke>(fr.paint());
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].style.width, 2);
    EXPECT_EQ(strokes[0].shape, tovu_gfx::Shape(RoundedRect::make({{1, 1}, {99, 39}}, 7.0f)));
  }
  {
    s.border.widths = {2, 0, 2, 0};
    Frame fr;
    fr.add(kBox, s);
    auto fills = all_of<cmd::Fill>(fr.paint());
    ASSERT_EQ(fills.size(), 1u);
    const auto* path = std::get_if<tovu_gfx::Path>(&fills[0].shape);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->fill_rule, tovu_gfx::FillRule::EvenOdd);
    // The hole stays inside the outer box and touches its left and right sides.
    Rect b = fills[0].shape.bounds();
    EXPECT_EQ(b, kBox);
  }
  {
    s.border.widths = {25, 2, 25, 2};  // past half the height
    Frame fr;
    fr.add(kBox, s);
    auto fills = all_of<cmd::Fill>(fr.paint());
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].shape, tovu_gfx::Shape(RoundedRect::make(kBox, 8.0f)));
  }
  for (Rect r : {kBox, Rect{{0, 0}, {0, 40}}}) {
    s.border.widths =
        r == kBox ? std::array<float, 4>{0, 0, 0, 0} : std::array<float, 4>{2, 2, 2, 2};
    Frame fr;
    fr.add(r, s);
    EXPECT_TRUE(fr.paint().empty());
  }
}

TEST(FramePainter, BorderHoleFollowsTheOuterCircleOnZeroSides) {
  tovu_gfx::PathBuilder b;
  add_border_hole(b, RoundedRect::make(kBox, 8.0f), {2, 0, 2, 0});
  // Every point of the hole lies inside the box and off the top and bottom bands.
  for (Vec2 p : b.points()) {
    EXPECT_GE(p.x, -0.01f);
    EXPECT_LE(p.x, 100.01f);
    EXPECT_GE(p.y, 2 - 0.01f);
    EXPECT_LE(p.y, 38 + 0.01f);
    // and never outside the outer corner circles
    for (Vec2 c : {Vec2{8, 8}, Vec2{92, 8}, Vec2{8, 32}, Vec2{92, 32}}) {
      bool in_corner = (p.x < 8 || p.x > 92) && (p.y < 8 || p.y > 32);
      if (in_corner && std::abs(p.x - c.x) < 8 && std::abs(p.y - c.y) < 8) {
        EXPECT_LE(std::hypot(p.x - c.x, p.y - c.y), 8.3f);  // cubic handles sit just outside
      }
    }
  }
}

// A ring of unequal borders built afresh, as every frame built it before rings were kept.
tovu_gfx::Path fresh_ring(const RoundedRect& box, const std::array<float, 4>& widths) {
  tovu_gfx::PathBuilder b;
  b.add_rounded_rect(box);
  add_border_hole(b, box, widths);
  tovu_gfx::Path ring = b.build();
  ring.fill_rule = tovu_gfx::FillRule::EvenOdd;
  return ring;
}

// Rings kept from frame to frame are the rings built afresh, whatever comes and goes: boxes
// come back, drop out for a frame, repeat within one, and some frames draw more than are kept;
// many rings share all but one part with another.
TEST(FramePainter, KeptRingsMatchFreshOnes) {
  std::mt19937 rng(31);
  auto pick = [&](float span) { return static_cast<float>(rng() % 1000) / 1000 * span; };
  struct Ring {
    Rect rect;
    std::array<float, 4> radii;
    std::array<float, 4> widths;
  };
  std::vector<Ring> pool;
  for (int k = 0; k < 120; ++k) {
    const float x = pick(100) - 20, y = pick(60) - 20;
    Ring r{{{x, y}, {x + 20 + pick(80), y + 20 + pick(40)}},
           {pick(12), pick(12), rng() % 4 == 0 ? 0 : pick(12), pick(30)},
           {1 + pick(5), 0, rng() % 3 == 0 ? -0.0f : pick(6), 1 + pick(3)}};
    // Most rings are an earlier one apart in one part only (its box, radii or widths), which a
    // key missing that part would take for the earlier ring.
    if (k > 0 && rng() % 3 != 0) {
      const Ring& e = pool[rng() % pool.size()];
      const std::uint32_t apart = rng() % 3;
      if (apart != 0) r.rect = e.rect;
      if (apart != 1) r.radii = e.radii;
      if (apart != 2) r.widths = e.widths;
    }
    pool.push_back(r);
  }
  ExitGhosts ghosts;
  PainterMemory memory;  // kept from round to round, as a context keeps it from frame to frame
  for (int round = 0; round < 60; ++round) {
    Frame fr;
    std::vector<const Ring*> drawn;
    const std::size_t count = rng() % 5 == 0 ? 70 + rng() % 40 : rng() % 30;
    const std::size_t from = rng() % 2 == 0 ? 0 : 90;  // a few frames draw from a narrow end
    for (std::size_t k = 0; k < count; ++k) {
      const Ring& r = pool[from + rng() % (pool.size() - from)];
      style::ResolvedStyle s;
      s.border.paint = kRed;
      s.border.widths = r.widths;
      s.corner_radii = r.radii;
      fr.add(r.rect, s);
      drawn.push_back(&r);
    }
    const auto fills = all_of<cmd::Fill>(fr.paint(ghosts, memory));
    ASSERT_EQ(fills.size(), drawn.size()) << "round " << round;
    for (std::size_t k = 0; k < fills.size(); ++k) {
      const Ring& r = *drawn[k];
      const auto* path = std::get_if<tovu_gfx::Path>(&fills[k].shape);
      ASSERT_NE(path, nullptr) << "round " << round;
      EXPECT_EQ(*path, fresh_ring(RoundedRect::make(r.rect, r.radii), r.widths))
          << "round " << round << " node " << k;
    }
  }
}

// Painting a frame again into the list the last one handed back allocates nothing once warm:
// an unequal border's ring is shared, a painted node's drawing is copied into kept room.
TEST(FramePainter, WarmFramesAllocateNothing) {
  Frame fr;
  style::ResolvedStyle s;
  s.background = kRed;
  s.border.paint = kRed;
  s.border.widths = {2, 0, 2, 1};
  s.corner_radii = {6, 6, 6, 6};
  s.clip = true;
  const NodeIndex root = fr.add(kBox, s);
  Canvas drawing(1);
  drawing.fill(kRed, Rect{{0, 0}, {4, 4}});
  drawing.draw_glyphs(tovu_gfx::GlyphRun{
      std::vector<tovu_gfx::Glyph>(3, tovu_gfx::Glyph{tovu_gfx::Mask::make(1, 1, {255}), 1, 1}),
      kRed});
  const NodeIndex drawn = fr.add({{10, 10}, {30, 30}}, {}, root);
  fr.f.tree.nodes[drawn].content = frame::content::Drawing{std::move(drawing).finish()};

  Canvas canvas(1);
  ExitGhosts ghosts;
  PainterMemory memory;
  tovu_gfx::DisplayList list;
  std::vector<DrawCmd> first;
  for (int frame = 0; frame < 4; ++frame) {
    canvas.restart(1, std::move(list));
    test_support::AllocationCounter allocations;
    paint_frame(fr.f, text_context(), canvas, ghosts, memory, 1);
    // The second frame still grows the painter's own kept lists.
    if (frame > 1) {
      EXPECT_EQ(allocations.count(), 0u) << "frame " << frame;
    }
    list = std::move(canvas).finish();
    if (frame == 0) {
      first = list.commands;
      EXPECT_EQ(all_of<cmd::Fill>(first).size(), 3u);
      EXPECT_EQ(all_of<cmd::Glyphs>(first).size(), 1u);
    } else {
      EXPECT_EQ(list.commands, first) << "frame " << frame;
    }
  }
}

TEST(FramePainter, RadiiAndInsetShadows) {
  style::ResolvedStyle s;
  s.background = kRed;
  s.corner_radii = {30, 30, 30, 30};
  s.border.paint = kRed;
  s.border.widths = {1, 1, 1, 1};
  tovu_gfx::BoxShadow a;
  a.inset = true;
  a.blur = 1;
  tovu_gfx::BoxShadow b = a;
  b.blur = 2;
  s.box_shadows = {a, b};
  Frame fr;
  fr.add({{0, 0}, {40, 40}}, s);
  auto list = fr.paint();
  auto fills = all_of<cmd::Fill>(list);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(std::get<RoundedRect>(fills[0].shape).radii[0], 20);
  auto shadows = all_of<cmd::Shadow>(list);
  ASSERT_EQ(shadows.size(), 2u);
  EXPECT_EQ(shadows[0].shadow.blur, 2);  // the later one first
  EXPECT_EQ(shadows[0].rect.rect, (Rect{{1, 1}, {39, 39}}));
  EXPECT_GT(first<cmd::Shadow>(list), first<cmd::Stroke>(list));
}

TEST(FramePainter, ChildOfAnotherLayerWaitsForItsLayer) {
  Frame fr;
  style::ResolvedStyle parent;
  parent.background = kRed;
  NodeIndex p = fr.add(kBox, parent, {}, 1);
  style::ResolvedStyle popup;
  popup.background = Paint::solid({0, 0, 1, 1});
  fr.add(kBox, popup, p, 4);
  style::ResolvedStyle late;
  late.background = Paint::solid({0, 1, 0, 1});
  fr.add(kBox, late, p, 1);
  auto fills = all_of<cmd::Fill>(fr.paint());
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[1].paint, late.background);
  EXPECT_EQ(fills[2].paint, popup.background);
}

TEST(FramePainter, TextWithoutLayoutAndItsBlurredShadow) {
  Frame fr;
  style::ResolvedStyle s;
  s.padding = {3, 4, 5, 6};
  s.text_shadows = {
      style::TextShadow{.offset_x = 1, .offset_y = 1, .blur = 4, .color = Color{0, 0, 0, 1}}};
  NodeIndex i = fr.add({{10, 20}, {110, 60}}, s);
  fr.f.tree.nodes[i].content = frame::content::Text{"Hello", false};
  auto list = fr.paint();
  ASSERT_GE(list.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<cmd::PushLayer>(list[0]));
  auto blur = all_of<cmd::BackdropBlur>(list);
  ASSERT_EQ(blur.size(), 1u);
  EXPECT_FLOAT_EQ(blur[0].radius, 2);
  // the shadow layout sits at the content box (16, 23) plus the offset, padded by 8
  EXPECT_FLOAT_EQ(blur[0].rect.rect.min.x, 17 - 8);
  EXPECT_FLOAT_EQ(blur[0].rect.rect.min.y, 24 - 8);
  auto glyphs = all_of<cmd::Glyphs>(list);
  ASSERT_GE(glyphs.size(), 2u);
}

TEST(FramePainter, FadingInNodeBlursOnceOutsideItsLayer) {
  Frame fr;
  style::ResolvedStyle s;
  s.backdrop_blur = 10;
  s.background = kRed;
  NodeIndex i = fr.add(kBox, s);
  fr.f.tree.nodes[i].enter = style::presence_motion::EnterMotion{motion(100ms, 0), 0.5f};
  auto list = fr.paint();
  auto blur = all_of<cmd::BackdropBlur>(list);
  ASSERT_EQ(blur.size(), 1u);
  EXPECT_FLOAT_EQ(blur[0].radius, 5);
  EXPECT_LT(first<cmd::BackdropBlur>(list), first<cmd::PushLayer>(list));
  EXPECT_FLOAT_EQ(all_of<cmd::PushLayer>(list)[0].opacity, 0.5f);
}

// Random trees, styles and motions must paint balanced lists the renderer replays.
TEST(FramePainter, EveryPushHasItsPop) {
  std::mt19937 rng(7);
  auto coin = [&] { return rng() % 2 == 0; };
  ExitGhosts ghosts;
  for (int round = 0; round < 40; ++round) {
    Frame fr;
    int count = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < count; ++k) {
      style::ResolvedStyle s;
      s.opacity = coin() ? 1.0f : static_cast<float>(rng() % 5) / 4;
      s.isolate = coin();
      s.clip = coin();
      s.backdrop_blur = coin() ? 0.0f : 6.0f;
      if (coin()) s.transform = tovu_core::geom::Transform::scale(1.5f);
      if (coin()) s.background = kRed;
      if (coin()) s.exit = motion(100ms, 0, 0.5f);
      s.text_shadows = {style::TextShadow{.blur = 2, .color = Color{0, 0, 0, 1}}};
      std::optional<NodeIndex> parent;
      if (k > 0) parent = static_cast<NodeIndex>(rng() % static_cast<unsigned>(k));
      NodeIndex i = fr.add(kBox, s, parent, static_cast<std::uint8_t>(rng() % 7));
      if (coin()) {
        fr.f.tree.nodes[i].enter =
            style::presence_motion::EnterMotion{motion(100ms, 0, 1, 5), 0.5f};
      }
      if (coin()) fr.f.tree.nodes[i].content = frame::content::Text{"ab", true};
    }
    // Drop some ids so ghosts of the last round play in this one.
    if (coin()) fr.f.id_map.clear();
    ghosts.begin_frame(fr.f, std::chrono::milliseconds(round * 30), false);
    auto list = fr.paint(ghosts);
    int depth[3] = {0, 0, 0};
    for (const DrawCmd& c : list) {
      if (std::holds_alternative<cmd::PushTransform>(c)) depth[0]++;
      if (std::holds_alternative<cmd::PopTransform>(c)) depth[0]--;
      if (std::holds_alternative<cmd::PushClip>(c)) depth[1]++;
      if (std::holds_alternative<cmd::PopClip>(c)) depth[1]--;
      if (std::holds_alternative<cmd::PushLayer>(c)) depth[2]++;
      if (std::holds_alternative<cmd::PopLayer>(c)) depth[2]--;
      ASSERT_GE(depth[0], 0);
      ASSERT_GE(depth[1], 0);
      ASSERT_GE(depth[2], 0);
    }
    EXPECT_EQ(depth[0] + depth[1] + depth[2], 0);
    // The renderer stops the program on an unbalanced list; it must take this one whole.
    std::vector<std::uint32_t> pixels(100 * 40);
    tovu_gfx::renderer::CpuRenderer renderer;
    renderer.render_damage(tovu_gfx::DisplayList{list, 1},
                           tovu_gfx::PixmapMut::make(100, 40, pixels),
                           tovu_gfx::damage::DamageRegion::whole({0, 0, 100, 40}));
  }
}

// Rows of a clipped list: those outside the clip record nothing, unless a shadow reaches in or
// an exit motion must keep its drawing.
TEST(FramePainter, SubtreesOutsideTheClipAreSkipped) {
  Frame fr;
  style::ResolvedStyle list;
  list.clip = true;
  NodeIndex root = fr.add(kBox, list);
  style::ResolvedStyle row;
  row.background = kRed;
  fr.add({{0, 0}, {100, 20}}, row, root);  // inside
  NodeIndex below = fr.add({{0, 60}, {100, 80}}, row, root);
  fr.add({{0, 60}, {50, 80}}, row, below);  // its child goes with it
  style::ResolvedStyle shadowed = row;
  tovu_gfx::BoxShadow up;
  up.offset = {0, -25};
  up.color = {0, 0, 0, 1};
  shadowed.box_shadows = {up};
  fr.add({{0, 50}, {100, 60}}, shadowed, root);  // its shadow reaches y 25..35
  style::ResolvedStyle leaving = row;
  leaving.exit = motion(100ms, 0);
  fr.add({{0, 90}, {100, 99}}, leaving, root);
  ExitGhosts ghosts;
  const auto cmds = fr.paint(ghosts);
  EXPECT_EQ(all_of<cmd::Fill>(cmds).size(), 3u)
      << "the inside row, the shadowed row, the leaving one";
  EXPECT_EQ(all_of<cmd::Shadow>(cmds).size(), 1u);
  EXPECT_EQ(ghosts.previous.size(), 1u);
}

// Random clipped trees of text, shadows and motions render the same pixels with and without
// skipping what the clips hide.
TEST(FramePainter, SkippingHiddenSubtreesKeepsThePixels) {
  std::mt19937 rng(11);
  auto coin = [&] { return rng() % 2 == 0; };
  auto coord = [&](float span) { return static_cast<float>(rng() % 1000) / 1000 * span - 20; };
  std::size_t skipped = 0;
  for (int round = 0; round < 30; ++round) {
    Frame fr;
    const int count = 2 + static_cast<int>(rng() % 14);
    for (int k = 0; k < count; ++k) {
      style::ResolvedStyle s;
      s.clip = coin();
      if (coin()) s.background = Paint::solid({0.1f * static_cast<float>(k % 10), 0.5f, 0.2f, 1});
      if (rng() % 4 == 0) {
        tovu_gfx::BoxShadow shadow;
        shadow.offset = {coord(40), coord(40)};
        shadow.blur = 4;
        shadow.spread = 2;
        shadow.color = {0, 0, 0, 0.8f};
        s.box_shadows = {shadow};
      }
      if (rng() % 5 == 0) s.transform = tovu_core::geom::Transform::scale(1.5f);
      if (rng() % 4 == 0) {
        s.text_shadows = {
            style::TextShadow{.offset_x = 3, .offset_y = 6, .blur = 2, .color = {0, 0, 1, 1}}};
      }
      s.padding = {2, 2, 2, 2};
      std::optional<NodeIndex> parent;
      if (k > 0) parent = static_cast<NodeIndex>(rng() % static_cast<unsigned>(k));
      const float x = coord(140), y = coord(80);
      NodeIndex i = fr.add({{x, y}, {x + 10 + coord(60), y + 8 + coord(30)}}, s, parent,
                           rng() % 6 == 0 ? 3 : 1);
      if (rng() % 6 == 0) {
        fr.f.tree.nodes[i].enter =
            style::presence_motion::EnterMotion{motion(100ms, 0, 1, 30), 0.5f};
      }
      if (coin()) {
        frame::content::Text t{coin() ? "Wide text Wj" : "\u05e9\u05dc\u05d5\u05dd ab", false};
        style::ResolvedStyle& ns = fr.f.tree.nodes[i].style.edit();
        ns.text_align = static_cast<tovu_ui::style::TextAlign>(rng() % 3);
        fr.f.text_layouts.resize(fr.f.tree.nodes.size());
        tovu_text::layout::LayoutOptions options;
        options.width = 30;
        options.align = ns.text_align;
        fr.f.text_layouts[i] = text_context().layout(t.text, ns.text_style(), options);
        fr.f.tree.nodes[i].content = std::move(t);
      }
    }
    fr.f.text_layouts.resize(fr.f.tree.nodes.size());
    fr.f.transforms.resize(fr.f.tree.nodes.size());
    auto render = [&](bool cull) {
      Canvas canvas(1);
      ExitGhosts ghosts;
      std::vector<std::optional<Rect>> ink;
      if (cull) ink_bounds(fr.f, ink);
      PainterMemory memory;
      FramePainter painter(fr.f, text_context(), canvas, ghosts, memory, 1);
      painter.cull_with(ink);
      const auto& nodes = fr.f.tree.nodes;
      for (std::uint8_t layer = 0; layer < 7; ++layer) {
        for (NodeIndex i = 0; i < nodes.size(); ++i) {
          if (nodes[i].layer != layer) continue;
          if (nodes[i].parent && nodes[*nodes[i].parent].layer == layer) continue;
          painter.paint_subtree(i, layer);
        }
      }
      std::vector<std::uint32_t> pixels(160 * 120);
      tovu_gfx::renderer::CpuRenderer renderer;
      const std::size_t size = canvas.len();
      renderer.render_damage(tovu_gfx::DisplayList{canvas.commands(), 1},
                             tovu_gfx::PixmapMut::make(160, 120, pixels),
                             tovu_gfx::damage::DamageRegion::whole({0, 0, 160, 120}));
      return std::pair{pixels, size};
    };
    const auto [all, all_size] = render(false);
    const auto [culled, culled_size] = render(true);
    ASSERT_EQ(all, culled) << "round " << round;
    skipped += all_size - culled_size;
    // Text sizes handed on by layout bound the ink exactly as reading the layouts does.
    std::vector<std::optional<Rect>> from_layouts, from_sizes;
    ink_bounds(fr.f, from_layouts);
    for (const auto& l : fr.f.text_layouts) {
      fr.f.text_sizes.push_back(l ? Vec2{l->width(), l->height()} : Vec2{0, 0});
    }
    ink_bounds(fr.f, from_sizes);
    fr.f.text_sizes.clear();
    EXPECT_EQ(from_layouts, from_sizes) << "round " << round;
  }
  EXPECT_GT(skipped, 0u) << "the trees must hide something";
}

// Bounding calls these thousands of times a frame; they must answer as std::fmin and std::fmax
// do, NaNs included. Which zero of 0 and -0 comes back differs even between the library and the
// compiler's own folding of std::fmin; bounds are only ever compared, where the two are equal.
TEST(FramePainter, FloatMinMaxAnswerAsTheCLibrary) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, nan, -nan, inf, -inf, 1e-45f, 3.5f};
  std::mt19937 rng(5);
  for (int k = 0; k < 200; ++k) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    const float v = std::bit_cast<float>(bits);
    values.push_back(std::isnan(v) ? nan : v);  // arithmetic makes no signalling NaN
  }
  auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  for (float a : values) {
    for (float b : values) {
      ASSERT_TRUE(same(float_min(a, b), std::fmin(a, b))) << a << " " << b;
      ASSERT_TRUE(same(float_max(a, b), std::fmax(a, b))) << a << " " << b;
    }
  }
}

// Culling bounds a subtree's transformed corners with plain comparisons when no corner is NaN;
// bit for bit that must be the NaN-aware fold, zeros of both signs, infinities and NaNs included.
TEST(FramePainter, CornerBoundsMatchThePlainFold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, nan, inf, -inf, 1e-45f, 3e38f, -3e38f};
  std::mt19937 rng(13);
  auto value = [&] {
    if (rng() % 3 == 0) return specials[rng() % 10];
    return static_cast<float>(static_cast<int>(rng() % 400) - 200) / 8.0f;
  };
  auto bits = [](const Rect& r) {
    return std::array<std::uint32_t, 4>{
        std::bit_cast<std::uint32_t>(r.min.x), std::bit_cast<std::uint32_t>(r.min.y),
        std::bit_cast<std::uint32_t>(r.max.x), std::bit_cast<std::uint32_t>(r.max.y)};
  };
  for (int k = 0; k < 20000; ++k) {
    Vec2 corners[4];
    // Often a box's corners, so that coordinates repeat as they do under a translation.
    if (rng() % 2 == 0) {
      const float x0 = value(), y0 = value(), x1 = value(), y1 = value();
      corners[0] = {x0, y0};
      corners[1] = {x1, y0};
      corners[2] = {x1, y1};
      corners[3] = {x0, y1};
    } else {
      for (Vec2& c : corners) c = {value(), value()};
    }
    ASSERT_EQ(bits(corner_bounds(corners)), bits(corner_bounds_plain(corners))) << k;
  }
}

// Culling asks the canvas's bounds of a subtree's ink, translations answered without the corner
// fold; whether the ink misses the clip must come out as from the fold of the four corners, over
// translations by zeros of both signs, scales, turns and awkward values in the ink and the clip.
TEST(FramePainter, HiddenByTheClipAsThePlainFoldDecides) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, nan, inf, -inf, 3e38f, -3e38f, 1e-45f};
  std::mt19937 rng(71);
  auto value = [&](float span) {
    if (rng() % 10 == 0) return specials[rng() % 8];
    return static_cast<float>(static_cast<int>(rng() % 800) - 200) / 800 * span;
  };
  std::size_t hidden = 0, shown = 0;
  for (int k = 0; k < 40000; ++k) {
    tovu_core::geom::Transform t;
    switch (rng() % 4) {
      case 0:
        break;
      case 1:
      case 2:
        t = tovu_core::geom::Transform::translate(value(300), value(300));
        break;
      default:
        t = {value(2), value(1), value(1), value(2), value(300), value(300)};
        break;
    }
    const float x = value(400), y = value(400);
    const Rect ink = rng() % 2 == 0 ? Rect{{x, y}, {x + value(100), y + value(40)}}
                                    : Rect{{value(400), value(400)}, {value(400), value(400)}};
    const Rect clip{{value(200), value(200)}, {value(400), value(400)}};
    const bool plain = hidden_by_plain(t, ink, clip);
    ASSERT_EQ(hidden_by(t, ink, clip), plain) << k;
    (plain ? hidden : shown) += 1;
  }
  EXPECT_GT(hidden, 5000u);
  EXPECT_GT(shown, 2000u);
}

// The painter's boxes answer square corners inline; bit for bit they must be what make and inset
// give, over boxes of every shape, insets of every sign and corners square, negative or NaN.
TEST(FramePainter, SquareCornerBoxesMatchMakeAndInset) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, -3.0f, nan, inf, -inf, 1e-40f, 2.5f};
  std::mt19937 rng(47);
  auto value = [&](float span) {
    if (rng() % 5 == 0) return specials[rng() % 8];
    return static_cast<float>(rng() % 4000) / 4000 * span - span / 4;
  };
  auto same_bits = [](const RoundedRect& a, const RoundedRect& b) {
    return std::memcmp(&a, &b, sizeof(RoundedRect)) == 0;
  };
  for (int k = 0; k < 20000; ++k) {
    const float x = value(200), y = value(200);
    const Rect r = rng() % 2 == 0 ? Rect{{x, y}, {x + value(120), y + value(90)}}
                                  : Rect{{value(200), value(200)}, {value(200), value(200)}};
    std::array<float, 4> radii{};
    switch (rng() % 3) {
      case 0:
        break;  // square
      case 1:
        radii = {-value(4), -0.0f, rng() % 2 ? nan : 0.0f, -value(4)};  // none above 0
        break;
      default:
        radii = {value(30), value(30), value(30), value(30)};
        break;
    }
    ASSERT_TRUE(same_bits(rounded_box(r, radii), RoundedRect::make(r, radii))) << k;
    // From a box as make leaves it, and from one built by hand with any radii.
    const float t = value(10), right = value(10), b = value(10), l = value(10);
    for (const RoundedRect& box : {RoundedRect::make(r, radii), RoundedRect{r, radii}}) {
      ASSERT_TRUE(same_bits(inset_box(box, t, right, b, l), box.inset(t, right, b, l))) << k;
    }
  }
}

// Bounding in one walk and finding the layers' roots on it give what the plain route and the
// plain root search give: the same ink and the same list, on random trees.
TEST(FramePainter, OneWalkMatchesThePlainRoute) {
  std::mt19937 rng(23);
  auto coin = [&] { return rng() % 2 == 0; };
  auto coord = [&](float span) { return static_cast<float>(rng() % 1000) / 1000 * span - 20; };
  for (int round = 0; round < 200; ++round) {
    Frame fr;
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < count; ++k) {
      style::ResolvedStyle s;
      s.clip = coin();
      if (coin()) s.background = Paint::solid({0.1f * static_cast<float>(k % 10), 0.5f, 0.2f, 1});
      if (rng() % 3 == 0) {
        s.border.paint = kRed;
        s.border.widths = {coord(6), 1, coord(6), 2};
      }
      if (rng() % 4 == 0) {
        tovu_gfx::BoxShadow shadow;
        shadow.offset = {coord(40), coord(40)};
        shadow.blur = coord(8);
        shadow.inset = rng() % 3 == 0;
        shadow.color = {0, 0, 0, 0.8f};
        s.box_shadows = {shadow};
      }
      if (rng() % 10 == 0) s.transform = tovu_core::geom::Transform::scale(1.5f);
      if (rng() % 6 == 0) s.exit = motion(100ms, 0);
      if (rng() % 4 == 0) {
        s.text_shadows = {
            style::TextShadow{.offset_x = 3, .offset_y = 6, .blur = 2, .color = {0, 0, 1, 1}}};
      }
      s.padding = {2, coord(4), 2, 2};
      std::optional<NodeIndex> parent;
      if (k > 0) parent = static_cast<NodeIndex>(rng() % static_cast<unsigned>(k));
      const float x = coord(140), y = coord(80);
      const std::uint8_t layer = rng() % 5 == 0 ? static_cast<std::uint8_t>(rng() % 9) : 1;
      NodeIndex i = fr.add({{x, y}, {x + coord(70), y + coord(40)}}, s, parent, layer);
      if (rng() % 12 == 0) {
        fr.f.tree.nodes[i].enter =
            style::presence_motion::EnterMotion{motion(100ms, 0, 1, 30), 0.5f};
      }
      if (coin()) {
        frame::content::Text t{coin() ? "Wide text Wj" : "ab", false};
        fr.f.text_layouts.resize(fr.f.tree.nodes.size());
        if (rng() % 8 != 0) {
          tovu_text::layout::LayoutOptions options;
          options.width = 30;
          fr.f.text_layouts[i] = text_context().layout(t.text, s.text_style(), options);
        }
        fr.f.tree.nodes[i].content = std::move(t);
      }
    }
    fr.f.text_layouts.resize(fr.f.tree.nodes.size());
    if (rng() % 10 == 0) fr.f.rects.rects.pop_back();  // rectangles missing: nothing bounded

    std::vector<std::optional<Rect>> fast, plain;
    ink_bounds(fr.f, fast);
    ink_bounds_plain(fr.f, plain);
    ASSERT_EQ(fast, plain) << "round " << round;
    if (fr.f.rects.rects.size() != fr.f.tree.nodes.size()) continue;

    Canvas canvas(1);
    ExitGhosts ghosts;
    PainterMemory memory;
    FramePainter painter(fr.f, text_context(), canvas, ghosts, memory, 1);
    painter.cull_with(plain);
    const auto& nodes = fr.f.tree.nodes;
    for (std::uint8_t layer = 0; layer < 7; ++layer) {
      for (NodeIndex i = 0; i < nodes.size(); ++i) {
        if (nodes[i].layer != layer) continue;
        if (nodes[i].parent && nodes[*nodes[i].parent].layer == layer) continue;
        painter.paint_subtree(i, layer);
      }
      ghosts.paint_layer(canvas, layer);
    }
    ghosts.end_frame();
    ASSERT_EQ(fr.paint(), canvas.commands()) << "round " << round;
  }
}

// The same over boxes, borders and padding full of awkward values: NaNs, infinities, zeros of
// both signs, boxes inside out and huge ones, with every kind of content, so that no shortcut
// taken for ordinary finite boxes answers differently at the edges.
TEST(FramePainter, BoundingMatchesThePlainRouteOnAwkwardValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, nan, inf, -inf, 3e38f, -3e38f, 1e-45f};
  std::mt19937 rng(41);
  auto coin = [&] { return rng() % 2 == 0; };
  auto value = [&](float span) {
    if (rng() % 12 == 0) return specials[rng() % 8];
    return static_cast<float>(rng() % 1000) / 1000 * span - span / 4;
  };
  const Icon icon{std::nullopt, tovu_gfx::Path{}, Rect{{0, 0}, {16, 16}}};
  std::size_t bounded = 0;
  for (int round = 0; round < 400; ++round) {
    Frame fr;
    const int count = 1 + static_cast<int>(rng() % 16);
    for (int k = 0; k < count; ++k) {
      style::ResolvedStyle s;
      s.clip = rng() % 4 != 0;
      if (rng() % 3 == 0) s.border.widths = {value(4), value(4), value(4), value(4)};
      if (coin()) s.padding = {value(6), value(6), value(6), value(6)};
      if (rng() % 8 == 0) {
        tovu_gfx::BoxShadow shadow;
        shadow.offset = {value(20), value(20)};
        shadow.blur = value(8);
        shadow.spread = value(4);
        shadow.inset = rng() % 3 == 0;
        s.box_shadows = {shadow};
      }
      if (rng() % 8 == 0) {
        s.text_shadows = {style::TextShadow{
            .offset_x = value(6), .offset_y = value(6), .blur = value(4), .color = {0, 0, 1, 1}}};
      }
      if (rng() % 16 == 0) s.exit = motion(100ms, 0);
      std::optional<NodeIndex> parent;
      if (k > 0) parent = static_cast<NodeIndex>(rng() % static_cast<unsigned>(k));
      const float x = value(200), y = value(100);
      const Rect r = coin() ? Rect{{x, y}, {x + value(80), y + value(30)}}
                            : Rect{{value(200), value(100)}, {value(200), value(100)}};
      const NodeIndex i = fr.add(r, s, parent);
      fr.f.text_layouts.resize(fr.f.tree.nodes.size());
      switch (rng() % 4) {
        case 0:
          break;
        case 1: {
          frame::content::Text t{coin() ? "Wide text Wj" : "ab", false};
          if (rng() % 6 != 0) {
            tovu_text::layout::LayoutOptions options;
            options.width = 30;
            fr.f.text_layouts[i] = text_context().layout(t.text, s.text_style(), options);
          }
          fr.f.tree.nodes[i].content = std::move(t);
          break;
        }
        case 2:
          fr.f.tree.nodes[i].content = frame::content::Icon{icon};
          break;
        default:
          if (coin()) fr.f.tree.nodes[i].content = frame::content::Drawing{};
          break;
      }
    }
    if (coin()) {
      for (const auto& l : fr.f.text_layouts) {
        fr.f.text_sizes.push_back(l ? Vec2{l->width(), l->height()} : Vec2{0, 0});
      }
    }
    std::vector<std::optional<Rect>> fast, plain;
    ink_bounds(fr.f, fast);
    ink_bounds_plain(fr.f, plain);
    ASSERT_EQ(fast, plain) << "round " << round;
    for (const auto& b : fast) bounded += b.has_value();
  }
  EXPECT_GT(bounded, 1000u);
}

// Nodes sharing kept looks, as a built frame's do, bound as the plain route bounds them; and
// after the looks change in place, at the same addresses, nothing worked out from what they
// held before is used.
TEST(FramePainter, SharedLooksBoundLikeThePlainRouteAndChangeInPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f, -0.0f, nan, inf, -inf, 3e38f};
  std::mt19937 rng(59);
  auto coin = [&] { return rng() % 2 == 0; };
  auto value = [&](float span) {
    if (rng() % 16 == 0) return specials[rng() % 6];
    return static_cast<float>(rng() % 1000) / 1000 * span - span / 4;
  };
  auto restyle = [&](style::ResolvedStyle& s) {
    s.clip = rng() % 4 != 0;
    s.border.widths = {};
    if (rng() % 3 == 0) s.border.widths = {value(4), value(4), value(4), value(4)};
    s.padding = {value(6), value(6), value(6), value(6)};
    s.box_shadows.clear();
    if (rng() % 6 == 0) {
      tovu_gfx::BoxShadow shadow;
      shadow.offset = {value(9), value(9)};
      s.box_shadows = {shadow};
    }
    s.transform.reset();
    if (rng() % 8 == 0) s.transform = tovu_core::geom::Transform::scale(1.5f);
    s.exit.reset();
    if (rng() % 10 == 0) s.exit = motion(100ms, 0);
  };
  const Icon icon{std::nullopt, tovu_gfx::Path{}, Rect{{0, 0}, {16, 16}}};
  std::size_t bounded = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<style::ResolvedStyle> looks(1 + rng() % 6);
    for (style::ResolvedStyle& s : looks) restyle(s);
    Frame fr;
    const int count = 20 + static_cast<int>(rng() % 60);
    for (int k = 0; k < count; ++k) {
      std::optional<NodeIndex> parent;
      if (k > 0) parent = static_cast<NodeIndex>(rng() % static_cast<unsigned>(k));
      const float x = value(300), y = value(200);
      const NodeIndex i = fr.add(Rect{{x, y}, {x + value(80), y + value(30)}}, {}, parent);
      frame::Node& node = fr.f.tree.nodes[i];
      // Most nodes refer to a shared look; a few own theirs.
      if (rng() % 8 != 0) node.style = frame::NodeStyle(looks[rng() % looks.size()]);
      fr.f.text_layouts.resize(fr.f.tree.nodes.size());
      switch (rng() % 3) {
        case 0:
          break;
        case 1: {
          frame::content::Text t{coin() ? "Wide text Wj" : "ab", false};
          if (rng() % 6 != 0) {
            tovu_text::layout::LayoutOptions options;
            options.width = 30;
            fr.f.text_layouts[i] = text_context().layout(t.text, node.style->text_style(), options);
          }
          node.content = std::move(t);
          break;
        }
        default:
          node.content = frame::content::Icon{icon};
          break;
      }
    }
    for (int pass = 0; pass < 3; ++pass) {
      std::vector<std::optional<Rect>> fast, plain;
      ink_bounds(fr.f, fast);
      ink_bounds_plain(fr.f, plain);
      ASSERT_EQ(fast, plain) << "round " << round << " pass " << pass;
      for (const auto& b : fast) bounded += b.has_value();
      for (style::ResolvedStyle& s : looks) restyle(s);
    }
  }
  EXPECT_GT(bounded, 2000u);
}

TEST(DebugOverlay, OutlinesAndPaddingBand) {
  Frame fr;
  fr.add(kBox);
  style::ResolvedStyle padded;
  padded.padding = {4, 4, 4, 4};
  fr.add(kBox, padded);
  style::ResolvedStyle crushed;
  crushed.padding = {30, 30, 30, 30};
  fr.add(kBox, crushed);
  fr.f.tree.nodes[0].senses.click = true;
  DebugOverlay overlay{.show_boxes = true, .show_senses = true};
  Canvas canvas(1);
  overlay.paint(canvas, fr.f);
  const auto& list = canvas.commands();
  ASSERT_EQ(list.size(), 5u);  // outline, band + outline, outline, sensing outline
  auto strokes = all_of<cmd::Stroke>(list);
  EXPECT_EQ(strokes[0].shape, tovu_gfx::Shape(Rect{{0.5f, 0.5f}, {99.5f, 39.5f}}));
  auto band = std::get<cmd::Fill>(list[1]);
  EXPECT_EQ(band.shape.bounds(), kBox);
  EXPECT_EQ(std::get<tovu_gfx::Path>(band.shape).fill_rule, tovu_gfx::FillRule::EvenOdd);
  EXPECT_EQ(strokes.back().style.width, 2);
  EXPECT_EQ(strokes.back().shape, tovu_gfx::Shape(Rect{{1, 1}, {99, 39}}));
  EXPECT_EQ(strokes.back().paint, Paint::solid({1.0f, 0.6f, 0.0f, 0.95f}));
}

// Two frames, one a copy of the other with one part changed: whatever paints_alike finds alike
// paints the same list, and no frame with an entrance or an exit motion is found alike. Each
// change but the motions' changes what is painted: a node's id (an isolated layer carries it),
// its parent (a node without one is a root of its layer), its layer, its parent's children, its
// content, its place and look, a text's layout (its paint), and a text's extent (which decides whether a
// text reaching into a clip from outside it is painted).
TEST(PaintsAlike, WhatItFindsAlikePaintsTheSame) {
  std::mt19937 rng(81);
  auto pick = [&](unsigned n) { return static_cast<std::size_t>(rng() % n); };
  tovu_text::layout::LayoutOptions unbounded;
  // The same text in two colours: one extent, two paints.
  const char* wide = "Wide text Wj, wide text Wj, wide text Wj";
  style::ResolvedStyle black, red;
  red.text_paint = kRed;
  const std::array<std::optional<tovu_text::layout::TextLayout>, 2> layouts = {
      text_context().layout(wide, black.text_style(), unbounded),
      text_context().layout(wide, red.text_style(), unbounded)};
  ASSERT_EQ(layouts[0]->width(), layouts[1]->width());
  auto drawing = [](Color c) {
    Canvas d(1);
    d.fill(Paint::solid(c), Rect{{0, 0}, {4, 4}});
    return frame::content::Drawing{std::move(d).finish()};
  };
  auto paint = [](const frame::RetainedFrame& f) {
    Canvas canvas(1);
    ExitGhosts ghosts;
    PainterMemory memory;
    paint_frame(f, text_context(), canvas, ghosts, memory, 1);
    return canvas.commands();
  };
  enum Change {
    None,
    NodeId,
    Parent,
    Layer,
    Children,
    Content,
    Place,
    Look,
    Layout,
    Extent,
    Exit,
    Enter,
    kChanges
  };
  const style::ResolveMemo memo;
  int alike = 0, told_apart = 0;
  for (int round = 0; round < 600; ++round) {
    const auto change = static_cast<Change>(pick(kChanges));
    const std::size_t extra = 3 + pick(5);
    const std::size_t count = 5 + extra;
    // Both frames from one plan: the root, a clip, a text outside the clip reaching into it, an
    // isolated node, a drawing, and random boxes; every node draws its background.
    std::mt19937 plan(static_cast<std::uint32_t>(round));
    const std::size_t moving = 1 + plan() % (count - 1);
    auto make = [&](bool changed) {
      std::mt19937 r = plan;
      Frame fr;
      auto look = [&](std::size_t i) {
        style::ResolvedStyle s;
        s.background = Paint::solid({static_cast<float>(r() % 4) / 4, 0.5f, 0, 1});
        if (i == 1) s.clip = true;
        if (i == 3) s.isolate = true;
        if (change == Exit && i == moving) s.exit = motion(100ms, 0);
        if (changed && change == Look && i == moving) s.background = kRed;
        return s;
      };
      fr.add({{0, 0}, {160, 120}}, look(0));
      fr.add({{0, 0}, {60, 40}}, look(1), 0);
      fr.add({{-120, 5}, {-80, 20}}, look(2), 1);
      fr.add({{10, 50}, {40, 70}}, look(3), 0);
      fr.add({{50, 50}, {70, 70}}, look(4), 3);
      for (std::size_t i = 5; i < count; ++i) {
        const float x = static_cast<float>(r() % 140), y = static_cast<float>(r() % 100);
        const float w = 5 + static_cast<float>(r() % 30);
        const auto parent = static_cast<NodeIndex>(r() % i);
        const std::uint8_t layer = r() % 4 == 0 ? 3 : 1;
        fr.add({{x, y}, {x + w, y + 5}}, look(i), parent, layer);
      }
      frame::RetainedFrame& f = fr.f;
      f.tree.nodes[2].content = frame::content::Text{"Wide", false};
      f.tree.nodes[4].content = drawing({0, 0, 1, 1});
      f.text_layouts.resize(count);
      f.text_layouts[2] = layouts[0];
      f.transforms.resize(count);
      if (change == Enter) {
        f.tree.nodes[moving].enter = style::presence_motion::EnterMotion{motion(100ms, 0), 0.5f};
      }
      if (changed) {
        frame::Node& n = f.tree.nodes[moving];
        switch (change) {
          case NodeId:
            f.tree.nodes[3].id = Id{0x9000};
            break;
          case Parent:
            n.parent.reset();
            break;
          case Layer:
            n.layer = n.layer == 1 ? 3 : 1;
            break;
          case Children:
            f.tree.nodes[0].children.pop_back();
            break;
          case Content:
            f.tree.nodes[4].content = drawing({0, 1, 0, 1});
            break;
          case Place:
            f.rects.rects[moving].max.x += 1;
            break;
          case Layout:
            f.text_layouts[2] = layouts[1];
            break;
          default:
            break;
        }
      }
      for (const auto& l : f.text_layouts) {
        f.text_sizes.push_back(l ? Vec2{l->width(), l->height()} : Vec2{0, 0});
      }
      if (changed && change == Extent) f.text_sizes[2] = {0, 0};
      return std::move(fr.f);
    };
    const frame::RetainedFrame before = make(false);
    const frame::RetainedFrame now = make(true);
    if (!paints_alike(now, before, memo)) {
      told_apart += 1;
      continue;
    }
    alike += 1;
    ASSERT_NE(change, Exit) << "round " << round;
    ASSERT_NE(change, Enter) << "round " << round;
    ASSERT_TRUE(paint(now) == paint(before)) << "round " << round << " change " << change;
  }
  EXPECT_GT(alike, 20);
  EXPECT_GT(told_apart, 300);
}

}  // namespace
}  // namespace tovu_ui::paint
