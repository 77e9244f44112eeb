/*
 * Follows styled frame trees through the bridge: node styles become layout inputs, text and icons
 * are measured, and rectangles come back moved to the viewport and snapped to the device grid.
 * Results are indexed like the frame's nodes, with the root at 0. The later tests reuse one set of
 * storage, or one text memo, over several frames and compare with a run that starts without it, so
 * that state left from an earlier frame would show. Such a memo needs the previous frame kept
 * alive until the next layout has finished.
 */
#include "tovu_ui/layout_bridge.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "test_support/alloc_counter.h"

namespace tovu_ui::layout_bridge {
namespace {

using layout::Size;
using style::WidgetKind;

// A frame built by hand: a root filling the viewport and children appended under a parent.
struct Frame {
  // Nodes refer to each other by index, so growing the list can't break a link.
  frame::FrameTree tree;
  tovu_text::TextContext text = tovu_text::TextContext::create();
  // This and `scratch` outlive a run, so a second `run` on the same frame works with lists already
  // grown.
  layout::LayoutTree layout_tree;
  layout::PassScratch scratch;

  Frame() {
    frame::Node root;
    // A fraction of 1 on both axes is what makes the root fill the viewport.
    root.style.edit().width = Size::fraction(1);
    root.style.edit().height = Size::fraction(1);
    tree.nodes.push_back(std::move(root));
  }
  // Returns the new node's index. Without a parent the node is in the list but is nobody's child,
  // which is how an orphan is made.
  NodeIndex add(frame::Node n, std::optional<NodeIndex> parent = NodeIndex{0}) {
    n.parent = parent;
    tree.nodes.push_back(std::move(n));
    const auto i = static_cast<NodeIndex>(tree.nodes.size() - 1);
    // The parent is looked up by index after the push, since `push_back` may have moved all nodes.
    if (parent) tree.nodes[*parent].children.push_back(i);
    return i;
  }
  frame::LaidOut run(Rect viewport, float scale = 1) {
    return layout_frame(tree, viewport, text, layout_tree, scratch, scale);
  }
};

frame::Node boxed(float w, float h) {
  frame::Node n;
  n.style.edit().width = Size::fixed(w);
  n.style.edit().height = Size::fixed(h);
  return n;
}

TEST(LayoutBridge, SnapsOnlyAtAUsableScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    // At scale 2, 10.3 becomes 20.6, rounds to 21 and comes back as 10.5. A scale that is zero,
    // negative, infinite or NaN leaves the value as it was.
    float scale, expect;
  } cases[] = {{2, 10.5f}, {1, 10}, {0, 10.3f}, {nan, 10.3f}, {inf, 10.3f}, {-1, 10.3f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(snap(10.3f, c.scale), c.expect) << c.scale;

  // Through the whole bridge: a child offset by a 10.3 margin lands on the device grid.
  Frame f;
  frame::Node child = boxed(20, 20);
  child.style.edit().margin = {10.3f, 0, 0, 10.3f};
  f.add(std::move(child));
  const auto out = f.run(Rect::from_xywh(0, 0, 100, 100), 2);
  EXPECT_FLOAT_EQ(out.rects.rects[1].min.x, 10.5f);
  // The far edge is snapped by itself: 10.3 + 20 = 30.3, doubled 60.6, rounded 61, halved 30.5.
  EXPECT_FLOAT_EQ(out.rects.rects[1].max.y, 30.5f);
}

TEST(LayoutBridge, ViewportCornerMovesRectanglesNotContentSizes) {
  // The child is larger than its 50 by 30 parent on both axes, so the parent's content size and
  // its rectangle differ and can be told apart.
  auto build = [](Frame& f) {
    frame::Node column = boxed(50, 30);
    const auto c = f.add(std::move(column));
    f.add(boxed(80, 60), c);
  };
  Frame at_origin, moved;
  build(at_origin);
  build(moved);
  const auto a = at_origin.run(Rect::from_xywh(0, 0, 300, 200));
  const auto b = moved.run(Rect::from_xywh(0, 40, 300, 200));
  // Root, box and child; the viewports differ by 40 in y only.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.rects.rects[i].min.y, a.rects.rects[i].min.y + 40) << i;
    EXPECT_EQ(b.rects.rects[i].min.x, a.rects.rects[i].min.x) << i;
    EXPECT_EQ(b.rects.content_sizes[i].x, a.rects.content_sizes[i].x) << i;
    EXPECT_EQ(b.rects.content_sizes[i].y, a.rects.content_sizes[i].y) << i;
  }
  EXPECT_EQ(a.rects.content_sizes[1].y, 60);  // the overflowing child, not the box
}

TEST(LayoutBridge, TextIsLaidOutInsideInsets) {
  Frame f;
  frame::Node n;
  n.style.edit().width = Size::fixed(200);
  n.style.edit().padding = {8, 8, 8, 8};
  n.style.edit().border.widths = {1, 1, 1, 1};
  const std::string words =
      "several words that wrap over more than one line when the box is narrow enough";
  n.content = frame::content::Text{words, true};
  f.add(std::move(n));
  // A scale of 0 turns snapping off, so the height can be compared with the text's own height.
  const auto out = f.run(Rect::from_xywh(0, 0, 400, 400), 0);  // unsnapped

  ASSERT_TRUE(out.text_layouts[1].has_value());
  const auto& got = *out.text_layouts[1];
  tovu_text::layout::LayoutOptions o;
  // The box is 200 wide, less 8 of padding and 1 of border on either side: 200 - 18 = 182.
  o.width = 182;
  // Laid out straight through the text context at that width, as the reference for what the bridge
  // did.
  const auto want = f.text.layout(words, f.tree.nodes[1].style->text_style(), o);
  EXPECT_EQ(got.lines().size(), want.lines().size());
  EXPECT_EQ(got.height(), want.height());
  for (const auto& line : got.lines()) EXPECT_LE(line.width, 182);
  // The box wraps its text: its height is the text's plus the insets.
  EXPECT_FLOAT_EQ(out.rects.rects[1].height(), want.height() + 18);
  // The root holds no text, so its slot stays empty.
  EXPECT_FALSE(out.text_layouts[0].has_value());
}

TEST(LayoutBridge, MeasuresIconsAndEditors) {
  Frame f;
  frame::Node icon;
  icon.style.edit().font_size = 13;
  icon.content = frame::content::Icon{};
  const auto i = f.add(std::move(icon));

  frame::Node editor;
  frame::EditorContent content;
  content.text = "a single line editor that never wraps";
  editor.content = frame::content::Editor{content};
  const auto e = f.add(std::move(editor));

  // An icon is a square with the font size as its side.
  EXPECT_EQ(measure_text(f.tree, f.text, i, std::nullopt), (Vec2{13, 13}));
  const Vec2 free = measure_text(f.tree, f.text, e, std::nullopt);
  const Vec2 narrow = measure_text(f.tree, f.text, e, 10.0f);
  EXPECT_GT(free.x, 10);
  // The offered width of 10 is ignored: an editor's line keeps its full width and height instead
  // of wrapping.
  EXPECT_EQ(narrow.x, free.x);
  EXPECT_EQ(narrow.y, free.y);

  const auto out = f.run(Rect::from_xywh(0, 0, 400, 400));
  EXPECT_FLOAT_EQ(out.rects.rects[i].width(), 13);
  EXPECT_FLOAT_EQ(out.rects.rects[i].height(), 13);
  // Editors get a text layout as text nodes do.
  EXPECT_TRUE(out.text_layouts[e].has_value());
}

TEST(LayoutBridge, ContainersStretchUnderColumnsAndStacks) {
  using K = layout::LayoutKind;
  // `parent` is the layout kind of the parent, and none stands for a node without one. The cases
  // show Row and Grid containers stretching under a Column or a Stack, containers under a Row or a
  // Grid left unset, Plain and Canvas left unset under a Column, and an alignment of the node's
  // own winning over the stretch.
  struct Case {
    WidgetKind::Builtin kind;
    std::optional<style::Align> own;
    std::optional<K> parent;
    layout::Align expect;
  } cases[] = {
      {WidgetKind::Row, {}, K::Column, layout::Align::Stretch},
      {WidgetKind::Grid, {}, K::Stack, layout::Align::Stretch},
      {WidgetKind::Column, {}, K::Row, layout::Align::Unset},
      {WidgetKind::Stack, {}, K::Grid, layout::Align::Unset},
      {WidgetKind::Stack, {}, std::nullopt, layout::Align::Unset},
      {WidgetKind::Plain, {}, K::Column, layout::Align::Unset},
      {WidgetKind::Canvas, {}, K::Column, layout::Align::Unset},
      {WidgetKind::Row, style::Align::Center, K::Column, layout::Align::Center},
  };
  for (const auto& c : cases) {
    frame::Node n{};
    n.kind = c.kind;
    n.style.edit().align_self = c.own;
    EXPECT_EQ(node_inputs(n, c.parent).align_self, c.expect) << int(c.kind);
  }

  // Stretched across a column: as wide as the column's content box.
  Frame f;
  // Its only child is 10 wide, so a width of 300 can only come from stretching.
  frame::Node row;
  row.kind = WidgetKind::Row;
  row.style.edit().direction = style::Direction::Row;
  const auto r = f.add(std::move(row));
  f.add(boxed(10, 10), r);
  const auto out = f.run(Rect::from_xywh(0, 0, 300, 200));
  EXPECT_FLOAT_EQ(out.rects.rects[r].width(), 300);
}

TEST(LayoutBridge, MapsStyleOntoLayoutInputs) {
  frame::Node n;
  n.style.edit().padding = {1, 2, 3, 4};
  n.style.edit().border.widths = {10, 20, 30, 40};
  n.style.edit().gap = 5;
  n.style.edit().pin = style::Pin{style::Anchor::BottomRight, -8, 3};
  n.style.edit().clip = true;
  auto in = node_inputs(n, std::nullopt);
  // Padding and border widths add up side by side, in the order top, right, bottom, left: 1 + 10,
  // 2 + 20, 3 + 30 and 4 + 40.
  EXPECT_EQ(in.inset.top, 11);
  EXPECT_EQ(in.inset.right, 22);
  EXPECT_EQ(in.inset.bottom, 33);
  EXPECT_EQ(in.inset.left, 44);
  EXPECT_EQ(in.line_gap, 5);  // no row gap of its own
  // Having a pin is what takes the node out of the flow; its anchor and offset are carried over.
  EXPECT_TRUE(in.absolute);
  EXPECT_EQ(in.anchor, layout::Anchor::BottomRight);
  EXPECT_EQ(in.offset.x, -8);
  EXPECT_EQ(in.overflow, layout::Overflow::Clip);

  n.style.edit().cross_gap = 7;
  n.scroll_offset = {0, 30};
  n.scroll_motion = 0;  // a viewport at rest
  in = node_inputs(n, std::nullopt);
  EXPECT_EQ(in.line_gap, 7);
  // `clip` is still on from above, so scrolling takes precedence over clipping.
  EXPECT_EQ(in.overflow, layout::Overflow::Scroll);
  EXPECT_EQ(in.scroll_offset.y, 30);
}

TEST(LayoutBridge, OrphanNodesSitAtTheViewportCorner) {
  Frame f;
  // Has a size of 40 by 40 but no parent, so no container ever places it.
  f.add(boxed(40, 40), std::nullopt);
  const auto out = f.run(Rect::from_xywh(5, 7, 100, 100));
  EXPECT_EQ(out.rects.rects[1].min, (Vec2{5, 7}));
  // The empty rectangle at the corner shows that its style size was not used.
  EXPECT_EQ(out.rects.rects[1].max, (Vec2{5, 7}));
  EXPECT_EQ(out.rects.rects[0], Rect::from_xywh(5, 7, 100, 100));
}

// Rows of a two-column grid holding text cells, and an editor.
void fill_table(Frame& f, bool with_tracks) {
  // Adds ten nodes under the root: three grids, each followed by its two cells, and the editor
  // last. Which index holds text is therefore fixed, and the reuse test below depends on it.
  for (int r = 0; r < 3; ++r) {
    frame::Node grid;
    grid.style.edit().direction = style::Direction::Grid;
    if (with_tracks) {
      grid.grid_tracks = std::make_unique<layout::GridTracks>();
      // Left unset otherwise, so that a grid without tracks of its own can follow one that had
      // them in the same storage.
      grid.grid_tracks->columns = {Size::fixed(50), Size::fraction(1)};
    }
    const auto g = f.add(std::move(grid));
    for (int c = 0; c < 2; ++c) {
      frame::Node cell;
      cell.content = frame::content::Text{"cell " + std::to_string(r * 2 + c), true};
      f.add(std::move(cell), g);
    }
  }
  frame::EditorContent field;
  field.text = "name";
  frame::Node editor;
  editor.content = frame::content::Editor{std::move(field)};
  f.add(std::move(editor));
}

void expect_same(const frame::LaidOut& got, const frame::LaidOut& want) {
  EXPECT_EQ(got.rects.rects, want.rects.rects);
  EXPECT_EQ(got.rects.content_sizes, want.rects.content_sizes);
  ASSERT_EQ(got.text_layouts.size(), want.text_layouts.size());
  for (std::size_t i = 0; i < got.text_layouts.size(); ++i) {
    EXPECT_EQ(got.text_layouts[i].has_value(), want.text_layouts[i].has_value()) << i;
    // The sizes handed on are the layouts' own.
    ASSERT_EQ(got.text_sizes.size(), got.text_layouts.size());
    // A node without a text layout must report a size of zero, not one left from an earlier frame.
    const Vec2 size = got.text_layouts[i]
                          ? Vec2{got.text_layouts[i]->width(), got.text_layouts[i]->height()}
                          : Vec2{0, 0};
    EXPECT_EQ(got.text_sizes[i], size) << i;
  }
}

TEST(LayoutBridge, AWarmReLayoutReusesItsListsAndAllocatesNothing) {
  Frame f;
  fill_table(f, true);
  const Rect viewport = Rect::from_xywh(0, 0, 300, 200);
  frame::LaidOut out;
  // The first call grows the lists in `out`, in the layout tree and in the scratch. Only the calls
  // after it can do without allocating.
  layout_frame(f.tree, viewport, f.text, f.layout_tree, f.scratch, 1, out);
  // Returned in a fresh result, so it stays untouched when `out` is filled again.
  const frame::LaidOut first = f.run(viewport);
  {
    // The block ends before the comparison below, and holds just the one layout call, so nothing
    // else is counted.
    test_support::AllocationCounter count;
    layout_frame(f.tree, viewport, f.text, f.layout_tree, f.scratch, 1, out);
    EXPECT_EQ(count.count(), 0u);
  }
  expect_same(out, first);

  // The same storage laid out for another frame: grids without tracks and no text where text
  // was; nothing of the earlier frame may show through.
  Frame other;
  // The extra box shifts every later node by one: index 2 was a text cell and is now a grid, and
  // index 4 was a grid and is now a text cell.
  other.add(boxed(20, 20));
  fill_table(other, false);
  layout_frame(other.tree, viewport, f.text, f.layout_tree, f.scratch, 1, out);
  // `other.run` uses the storage inside `other`, which no frame has touched yet, and so gives the
  // clean reference.
  expect_same(out, other.run(viewport));
}

// One node of a random frame as plain values, so the same frame can be built twice.
struct TextNodePlan {
  // Drawn from 1 to 40, so two nodes of a frame can share one. It also picks the node's width in
  // `node_of_plan`.
  std::uint64_t id = 0;
  int content = 0;  // 0 text, 1 none, 2 icon, 3 editor
  int text = 0;
  bool wrap = true;
  // Indices into the tables of `node_of_plan` or plain switches, not the style values themselves.
  int family = 0, size = 0, weight = 0, slant = 0, paint = 0, opacity = 0, blend = 0;
  int line_height = 0, max_lines = 0, ellipsis = 0, align = 0;
};

// Builds equal nodes from equal plans, but with new strings, font families and gradients each
// time. Two builds therefore share no storage, and finding them unchanged takes a comparison of
// contents.
frame::Node node_of_plan(const TextNodePlan& s) {
  namespace tc = tovu_text::collection;
  // Texts of one length differ only in their bytes.
  const char* texts[] = {
      "", "Play", "Play ", "play", "Plan", "Geometry Dash 2.206", "Geometry Dash 2.207"};
  frame::Node n;
  n.id = Id{s.id};
  switch (s.content) {
    case 0:
      n.content = frame::content::Text{texts[s.text], s.wrap};
      break;
    case 2:
      n.content = frame::content::Icon{};
      break;
    case 3: {
      frame::content::Editor e;
      e.editor.text = texts[s.text];
      n.content = std::move(e);
      break;
    }
    default:
      break;
  }
  style::ResolvedStyle& st = n.style.edit();
  // Indices 2 and 3 are the named families, which the count of `unsure` below looks for.
  const tc::FontFamily families[] = {tc::GenericFamily::SansSerif, tc::GenericFamily::Monospace,
                                     tc::FontFamily::named("Inter"), tc::FontFamily::named("Mono")};
  st.font_family = families[s.family];
  // Includes NaN, 0 and -0, the values for which equality of floats and equality of bits disagree.
  const float sizes[] = {14, 16, std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f};
  st.font_size = sizes[s.size];
  st.font_weight = s.weight ? 700 : 400;
  st.font_style = static_cast<tovu_ui::style::FontStyle>(s.slant);
  const tovu_core::color::Color colors[] = {{0, 0, 0, 1}, {1, 1, 1, 1}};
  // 0 and 1 are solid colors; 2 and 3 are gradients from the first color to `colors[paint - 2]`,
  // so 3 ends in the second color.
  if (s.paint < 2) {
    st.text_paint = tovu_gfx::Paint::solid(colors[s.paint]);
  } else {
    tovu_gfx::Gradient g;
    g.stops = tovu_gfx::Gradient::make_stops({{colors[0], 0}, {colors[s.paint - 2], 1}});
    st.text_paint = tovu_gfx::Paint::gradient(std::move(g));
  }
  st.text_paint.opacity = s.opacity ? 0.5f : 1.0f;
  st.text_paint.blend = s.blend ? tovu_gfx::BlendMode::Multiply : tovu_gfx::BlendMode::SrcOver;
  // 0 leaves the line height unset, which is a third state besides the number and the NaN.
  if (s.line_height == 1) st.line_height = 1.25f;
  if (s.line_height == 2) st.line_height = std::numeric_limits<float>::quiet_NaN();
  if (s.max_lines) st.max_lines = static_cast<std::uint64_t>(s.max_lines);
  st.ellipsis = s.ellipsis != 0;
  st.text_align = static_cast<tovu_ui::style::TextAlign>(s.align);
  // Some fit the viewport's width, so their texts are measured at widths that change.
  st.width =
      s.id % 4 == 3 ? Size::automatic() : Size::fixed(40.0f + static_cast<float>(s.id % 3) * 30.0f);
  return n;
}

// Both ways of deciding whether a text node is unchanged since the previous frame: over the
// records the memo keeps, and over the previous frame's nodes themselves; and both against
// measuring every text afresh, without a memo.
TEST(LayoutBridge, KeptTextRecordsDecideAsThePreviousNodesDo) {
  std::mt19937 rng(1214);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Changes one property per call, apart from the last branch, which redraws two. The new value
  // may equal the old one, so a node that was drawn for a change can still be unchanged.
  auto randomize = [&](TextNodePlan& s) {
    switch (pick(14)) {
      case 0:
        s.id = 1 + static_cast<std::uint64_t>(pick(40));
        break;
      case 1:
        // Five times in six this gives text, so that most nodes have something to measure.
        s.content = pick(6) == 0 ? 1 + pick(3) : 0;
        break;
      case 2:
        s.text = pick(7);
        break;
      case 3:
        s.wrap = !s.wrap;
        break;
      case 4:
        s.family = pick(4);
        break;
      case 5:
        s.size = pick(5);
        break;
      case 6:
        s.weight = pick(2);
        break;
      case 7:
        s.slant = pick(2);
        break;
      case 8:
        s.paint = pick(4);
        break;
      case 9:
        s.opacity = pick(2);
        break;
      case 10:
        s.blend = pick(2);
        break;
      case 11:
        s.line_height = pick(3);
        break;
      case 12:
        s.max_lines = pick(3);
        break;
      default:
        s.ellipsis = pick(2);
        s.align = pick(2);
        break;
    }
  };
  // Everything one way of deciding carries from frame to frame. The two sides share nothing, so
  // one can't profit from what the other has measured.
  struct Side {
    tovu_text::TextContext text = tovu_text::TextContext::create();
    layout::LayoutTree tree;
    layout::PassScratch scratch;
    TextMemo memo;
    std::optional<frame::RetainedFrame> retained;
    frame::LaidOut out;
  };
  // `fast` decides by the memo's records and `plain` by the previous nodes. `bare` gets neither a
  // memo nor a previous frame, and so measures everything.
  Side fast, plain, bare;
  plain.memo.plain = true;
  std::vector<TextNodePlan> plans;
  // Guards against a test that passes because nothing was ever kept: 3000 over 300 rounds means
  // more than ten kept nodes a round on average.
  int kept = 0, unsure = 0;
  for (int round = 0; round < 300; ++round) {
    // Each frame changes a few nodes of the last one, moves some and adds or drops others.
    for (TextNodePlan& s : plans) {
      if (pick(4) == 0) randomize(s);
    }
    if (!plans.empty() && pick(3) == 0) {
      // Moving nodes changes their index but not their id. Both picks may hit the same node, and
      // then nothing moves.
      std::swap(plans[static_cast<std::size_t>(pick(static_cast<int>(plans.size())))],
                plans[static_cast<std::size_t>(pick(static_cast<int>(plans.size())))]);
    }
    if (!plans.empty() && pick(4) == 0) {
      plans.erase(plans.begin() + pick(static_cast<int>(plans.size())));
    }
    // Up to three new nodes while there are fewer than 20, then at most one, which keeps the
    // frames small.
    for (int k = pick(plans.size() < 20 ? 4 : 2); k > 0; --k) {
      TextNodePlan s;
      s.id = 1 + static_cast<std::uint64_t>(pick(40));
      for (int c = pick(4); c > 0; --c) randomize(s);
      // One more than the size, so that a node can also go in at the end.
      plans.insert(plans.begin() + pick(static_cast<int>(plans.size()) + 1), s);
    }
    // From 20 to 419 wide and different from round to round, so an unchanged text may still need
    // measuring at another width.
    const Rect viewport = Rect::from_xywh(0, 0, static_cast<float>(20 + pick(400)), 300);
    for (Side* side : {&fast, &plain}) {
      // Built anew for each side, since the tree is moved into that side's retained frame
      // afterwards.
      Frame f;
      for (const TextNodePlan& s : plans) f.add(node_of_plan(s));
      frame::LaidOut out;
      layout_frame(f.tree, viewport, side->text, side->tree, side->scratch, 1, out, &side->memo,
                   side->retained ? &*side->retained : nullptr);
      // Must come after the layout, which still reads the previous retained frame through the
      // pointer passed above.
      side->retained = frame::RetainedFrame::make(std::move(f.tree), std::move(out.rects))
                           .with_text_layouts(std::move(out.text_layouts));
      side->retained->text_sizes = std::move(out.text_sizes);
    }
    {
      Frame f;
      for (const TextNodePlan& s : plans) f.add(node_of_plan(s));
      layout_frame(f.tree, viewport, bare.text, bare.tree, bare.scratch, 1, bare.out);
    }
    // Checked against `bare` first: two sides that agree with each other could still share a
    // mistake.
    ASSERT_EQ(fast.retained->rects.rects, bare.out.rects.rects) << round;
    ASSERT_EQ(fast.retained->text_sizes, bare.out.text_sizes) << round;
    ASSERT_EQ(fast.memo.slots.size(), plain.memo.slots.size());
    for (std::size_t i = 0; i < fast.memo.slots.size(); ++i) {
      // Both must name the same previous node, or both none, so agreement on the sizes alone is
      // not enough.
      ASSERT_EQ(fast.memo.slots[i].previous, plain.memo.slots[i].previous)
          << "round " << round << " node " << i;
      if (!fast.memo.slots[i].previous) continue;
      ++kept;
      // Kept with a named family or a gradient: keys that hold shared values, not plain ones.
      if (plans[i - 1].family >= 2 || plans[i - 1].paint >= 2) ++unsure;
    }
    EXPECT_EQ(fast.retained->rects.rects, plain.retained->rects.rects) << round;
    EXPECT_EQ(fast.retained->text_sizes, plain.retained->text_sizes) << round;
  }
  // Both outcomes, and keys holding shared values, came up often.
  EXPECT_GT(kept, 3000);
  EXPECT_GT(unsure, 1000);
}

TEST(LayoutBridgeDeathTest, EmptyFrameTreeStops) {
  frame::FrameTree empty;
  auto text = tovu_text::TextContext::create();
  layout::LayoutTree tree;
  layout::PassScratch scratch;
  // Matched against the message printed on the way out, so a crash for another reason does not
  // pass.
  EXPECT_DEATH(layout_frame(empty, Rect{}, text, tree, scratch, 1),
               "a frame tree always holds its root node");
}

TEST(LayoutBridge, SnapAgreesWithRoundingThroughTheLibrary) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Picked around the hard spots: ties on both sides of zero, the float just below a half, where
  // adding 0.5 would round up to 1, and 8388608, from which on floats have no fraction left.
  std::vector<float> values = {0.0f,        -0.0f,      0.5f,         -0.5f,       1.5f,
                               -1.5f,       2.5f,       -0.49999997f, 0.49999997f, 8388607.5f,
                               -8388607.5f, 8388608.0f, 16777217.0f,  1e30f,       -1e30f,
                               nan,         inf,        -inf,         1e-30f,      -1e-30f};
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // Exponents from -10 to 29, spreading the values from tiny fractions to numbers too large to
    // have any.
    const int magnitude = static_cast<int>(rng() % 40) - 10;
    const float v = std::ldexp(static_cast<float>(rng() % 1000000) / 1000000.0f, magnitude);
    values.push_back(rng() % 2 ? v : -v);
    // Any bit pattern at all, which brings in denormals, infinities and NaNs with odd payloads.
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
    // Multiples of a half between -5000 and 4999.5, so that at scale 1 about every second one is a
    // tie.
    values.push_back(static_cast<float>(static_cast<int>(rng() % 20000) - 10000) * 0.5f);
  }
  for (const float scale : {1.0f, 2.0f, 1.25f, 1.5f, 3.0f}) {
    for (const float v : values) {
      // `std::round` takes ties away from zero, so 2.5 gives 3 and -2.5 gives -3. Dividing by the
      // scale matters as well, as multiplying by an inexact reciprocal such as that of 3 can end
      // on another float.
      const float plain = std::round(v * scale) / scale;
      const float got = snap(v, scale);
      if (std::isnan(plain)) {
        // Any NaN will do; its payload is not compared.
        ASSERT_TRUE(std::isnan(got)) << v << " at " << scale;
      } else {
        // Bits again, so that a small negative value must come back as -0 and not as 0.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(plain))
            << v << " at " << scale;
      }
    }
  }
}

}  // namespace
}  // namespace tovu_ui::layout_bridge
