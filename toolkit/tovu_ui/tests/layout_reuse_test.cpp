// A layout that finds every node as the previous frame had it hands back that frame's results
// without running the passes. Checked here against a full layout of each frame, bit for bit,
// over random frames that change a little between layouts (or not at all).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "test_support/alloc_counter.h"
#include "tovu_text/collection/bundled.h"
#include "tovu_ui/layout_bridge.h"

namespace tovu_ui::layout_bridge {
namespace {

using layout::Size;
using style::WidgetKind;

// One node below the root as plain values, so a frame can be built from it again.
struct Planned {
  int parent = -1;  // an earlier planned node, or -1 for the root
  std::uint64_t id = 0;
  int direction = 1;  // row, column, stack, grid
  int widget = 0;     // plain, or the container kind of its direction
  int content = 0;    // none, text, icon, editor
  int text = 0;
  bool wrap = true;
  int width = 0, height = 0, min_width = 0;
  int min_height = 0, max_width = 0, max_height = 0, aspect = 0;
  int padding = 0, margin = 0, gap = 0, cross_gap = 0;
  int align = 0, justify = 0;
  // The item and content alignments a look may also set; 0 leaves each unset or at its default.
  int justify_items = 0, align_self = 0, justify_self = 0, align_content = 0;
  bool column_flow = false;
  int row = 0, span = 0;  // a grid child's requested row and spans
  bool flex_wrap = false, clip = false, pin = false;
  int font = 0, ink = 0, background = 0;
  // What the look sets of a text's layout besides its font: weight, line height, line cap,
  // ellipsis and alignment.
  int weight = 0, line_height = 0, max_lines = 0, align_text = 0, size = 0;
  bool ellipsis = false, italic = false;
  int border = 0;  // the border's width on each side
  int tracks = 0;  // of a grid
  int cell = 0;    // a grid child's requested cell
  int scroll = 0;  // 0 no viewport, else a viewport at some offset
  // Look bytes that layout doesn't read: an isolated group, and a value left behind in an empty
  // optional.
  bool isolate = false;
  int ghost = 0;
  int share = -1;  // an earlier planned node whose look this one shows instead of its own
};

constexpr int kSizes = 8, kEdges = 4, kTexts = 5, kTracks = 4, kFonts = 3;
// tracks_of also knows lists that differ from its first ones in one part only.
constexpr int kAllTracks = 9;

Size size_of(int k) {
  const Size sizes[kSizes] = {Size::automatic(),    Size::fixed(40),   Size::fixed(40.5f),
                              Size::fraction(1),    Size::fraction(2), Size::percent(50),
                              Size::preferred(120), Size::fixed(-0.0f)};
  return sizes[k];
}

float edge_of(int k) {
  const float edges[kEdges] = {0, -0.0f, 3, 2.5f};
  return edges[k];
}

layout::GridTracks tracks_of(int k) {
  layout::GridTracks t;
  switch (k) {
    case 1:
      t.columns = {Size::fixed(50), Size::fraction(1)};
      break;
    case 2:
      t.columns = {Size::fixed(50), Size::fraction(1), Size::automatic()};
      break;
    case 3:
      t.columns = {Size::fixed(50.5f), Size::fraction(1)};
      t.implicit_row = Size::fixed(18);
      break;
    case 4:
      t.columns = {Size::fraction(50), Size::fraction(1)};  // case 1's value in another kind
      break;
    case 5:
      t.columns = {Size::fixed(50), Size::fraction(1)};
      t.implicit_column = Size::fixed(30);
      break;
    case 6:
      t.columns = {Size::fixed(50), Size::fraction(1)};
      t.rows = {Size::fixed(12)};
      break;
    case 7:
      t.columns = {Size::fixed(50), Size::fraction(1)};
      t.rows = {Size::fixed(40)};
      break;
    case 8:
      t.columns = {Size::fixed(50), Size::fraction(1)};
      t.implicit_row = Size::fixed(18);
      break;
    default:
      break;
  }
  return t;
}

// g++ 12 at -O1 with the sanitizers warns falsely on the kind's variant temporary here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// `looks`, when given, holds the nodes' looks as a window's style store does: in slots the frame
// after next fills again, so a look often sits where another one sat two frames before. The
// root then shows `root_look`, as a window's root does: one look every frame, changed in place.
frame::FrameTree build(const std::vector<Planned>& plan,
                       std::vector<style::ResolvedStyle>* looks = nullptr,
                       const style::ResolvedStyle* root_look = nullptr) {
  const char* texts[kTexts] = {"Play", "Plan", "Geometry Dash 2.206", "",
                               "several words that wrap when the box is narrow enough"};
  frame::FrameTree tree;
  frame::Node root;
  if (root_look) {
    root.style = frame::NodeStyle(*root_look);
  } else {
    root.style.edit().width = Size::fraction(1);
    root.style.edit().height = Size::fraction(1);
  }
  tree.nodes.push_back(std::move(root));
  for (const Planned& p : plan) {
    frame::Node n;
    n.id = Id{p.id};
    const auto parent = static_cast<NodeIndex>(p.parent + 1);
    n.parent = parent;
    style::ResolvedStyle& s = n.style.edit();
    s.direction = static_cast<style::Direction>(p.direction);
    if (p.widget) n.kind = static_cast<WidgetKind::Builtin>(WidgetKind::Row + p.direction);
    switch (p.content) {
      case 1:
        n.content = frame::content::Text{texts[p.text], p.wrap};
        break;
      case 2:
        n.content = frame::content::Icon{};
        break;
      case 3: {
        frame::EditorContent e;
        e.text = texts[p.text];
        e.multiline = p.wrap;
        n.content = frame::content::Editor{std::move(e)};
        break;
      }
      default:
        break;
    }
    s.width = size_of(p.width);
    s.height = size_of(p.height);
    if (p.min_width) s.min_width = 10.0f * static_cast<float>(p.min_width);
    s.padding = {edge_of(p.padding), 4, edge_of(p.padding), 1.5f};
    s.margin = {edge_of(p.margin), 0, 0, edge_of(p.margin)};
    s.gap = edge_of(p.gap);
    if (p.cross_gap) s.cross_gap = edge_of(p.cross_gap);
    s.align_items = static_cast<style::Align>(p.align);
    s.justify = static_cast<style::Justify>(p.justify);
    s.wrap = p.flex_wrap;
    s.clip = p.clip;
    if (p.pin) s.pin = style::Pin{style::Anchor::BottomRight, -8, 3};
    const tovu_text::collection::FontFamily families[kFonts] = {
        tovu_text::collection::GenericFamily::SansSerif,
        tovu_text::collection::GenericFamily::Monospace,
        tovu_text::collection::FontFamily::named("Added later")};
    s.font_family = families[p.font];
    s.font_size = (p.font == 1 ? 16.0f : 14.0f) + 1.5f * static_cast<float>(p.size);
    s.font_style = static_cast<decltype(s.font_style)>(p.italic ? 1 : 0);
    s.border.widths.fill(static_cast<float>(p.border) * 1.5f);
    s.text_paint = tovu_gfx::Paint::solid({p.ink ? 1.0f : 0.0f, 0, 0, 1});
    s.font_weight = p.weight ? 700 : 400;
    if (p.line_height) s.line_height = 0.75f + 0.5f * static_cast<float>(p.line_height);
    if (p.max_lines) s.max_lines = static_cast<std::uint64_t>(p.max_lines);
    s.ellipsis = p.ellipsis;
    s.text_align = static_cast<decltype(s.text_align)>(p.align_text);
    if (p.background) {
      s.background = tovu_gfx::Paint::solid({0, 0, static_cast<float>(p.background) / 4, 1});
    }
    if (p.direction == 3 && p.tracks) {
      n.grid_tracks = std::make_unique<layout::GridTracks>(tracks_of(p.tracks));
    }
    if (p.cell) s.grid_placement.column = static_cast<std::uint16_t>(p.cell - 1);
    s.isolate = p.isolate;
    if (p.ghost) {
      s.max_height = 10.0f * static_cast<float>(p.ghost);
      s.max_height.reset();
    }
    if (p.min_height) s.min_height = 12.0f * static_cast<float>(p.min_height);
    if (p.max_width) s.max_width = 60.0f * static_cast<float>(p.max_width);
    if (p.max_height) s.max_height = 15.0f * static_cast<float>(p.max_height);
    if (p.aspect) s.aspect_ratio = 0.5f * static_cast<float>(p.aspect);
    s.justify_items = static_cast<style::Align>(p.justify_items);
    if (p.align_self) s.align_self = static_cast<style::Align>(p.align_self - 1);
    if (p.justify_self) s.justify_self = static_cast<style::Align>(p.justify_self - 1);
    s.align_content = static_cast<style::Justify>(p.align_content);
    s.grid_column_flow = p.column_flow;
    if (p.row) s.grid_placement.row = static_cast<std::uint16_t>(p.row - 1);
    s.grid_placement.column_span = static_cast<std::uint16_t>(1 + p.span % 2);
    s.grid_placement.row_span = static_cast<std::uint16_t>(1 + p.span / 2);
    if (p.scroll) {
      n.scroll_motion = 0;
      n.scroll_offset = {0, 7.5f * static_cast<float>(p.scroll)};
    }
    const std::size_t at = tree.nodes.size();
    if (p.share >= 0 && static_cast<std::size_t>(p.share) + 1 < at) {
      n.style = frame::NodeStyle(*tree.nodes[static_cast<std::size_t>(p.share) + 1].style);
    } else if (looks) {
      (*looks)[at] = *n.style;
      n.style = frame::NodeStyle((*looks)[at]);
    }
    tree.nodes.push_back(std::move(n));
    tree.nodes[parent].children.push_back(static_cast<NodeIndex>(at));
  }
  return tree;
}
#pragma GCC diagnostic pop

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool same_bits(Vec2 a, Vec2 b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y);
}
bool same_bits(Rect a, Rect b) {
  return same_bits(a.min, b.min) && same_bits(a.max, b.max);
}

// Text layouts alike in every line and run, their paint included: a text's colour lives there.
bool same_text_layout(const tovu_text::layout::TextLayout& a,
                      const tovu_text::layout::TextLayout& b) {
  if (!same_bits(a.width(), b.width()) || !same_bits(a.height(), b.height()) ||
      a.lines().size() != b.lines().size() || a.runs().size() != b.runs().size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.lines().size(); ++k) {
    const auto& x = a.lines()[k];
    const auto& y = b.lines()[k];
    if (!(x.range == y.range) || !same_bits(x.x, y.x) || !same_bits(x.top, y.top) ||
        !same_bits(x.baseline, y.baseline) || !same_bits(x.width, y.width)) {
      return false;
    }
  }
  for (std::size_t k = 0; k < a.runs().size(); ++k) {
    const auto& x = a.runs()[k];
    const auto& y = b.runs()[k];
    if (!(x.paint == y.paint) || !(x.range == y.range) || x.glyphs.size() != y.glyphs.size() ||
        !same_bits(x.size, y.size) || !same_bits(x.x, y.x) || !same_bits(x.width, y.width)) {
      return false;
    }
  }
  return true;
}

// What a window keeps after painting: the frame with its layout's results. With `spare`, the
// frame before's lists go there to be laid into again, as the window hands them back.
void retain(frame::FrameTree frame, frame::LaidOut& out,
            std::optional<frame::RetainedFrame>& retained, frame::LaidOut* spare = nullptr) {
  frame::RetainedFrame next = frame::RetainedFrame::make(std::move(frame), std::move(out.rects))
                                  .with_text_layouts(std::move(out.text_layouts));
  next.text_sizes = std::move(out.text_sizes);
  if (spare && retained) {
    spare->rects = std::move(retained->rects);
    spare->text_layouts = std::move(retained->text_layouts);
    spare->text_sizes = std::move(retained->text_sizes);
  }
  retained = std::move(next);
}

// The handed-on results of the reusing route against a full layout's, bit for bit.
void expect_same_bits(const frame::RetainedFrame& got, const frame::LaidOut& want, int round) {
  const std::size_t count = want.rects.rects.size();
  ASSERT_EQ(got.rects.rects.size(), count) << round;
  ASSERT_EQ(got.rects.content_sizes.size(), count) << round;
  ASSERT_EQ(got.text_layouts.size(), count) << round;
  ASSERT_EQ(got.text_sizes.size(), count) << round;
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(same_bits(got.rects.rects[i], want.rects.rects[i])) << round << " node " << i;
    ASSERT_TRUE(same_bits(got.rects.content_sizes[i], want.rects.content_sizes[i]))
        << round << " node " << i;
    ASSERT_TRUE(same_bits(got.text_sizes[i], want.text_sizes[i])) << round << " node " << i;
    const auto& a = got.text_layouts[i];
    const auto& b = want.text_layouts[i];
    ASSERT_EQ(a.has_value(), b.has_value()) << round << " node " << i;
    if (!a) continue;
    ASSERT_TRUE(same_text_layout(*a, *b)) << round << " node " << i;
  }
}

// The reusing route as a window runs it (results handed on into a retained frame, the lists of
// the frame before it filled again) beside the full route, frame after frame.
struct BothRoutes {
  layout::LayoutTree tree;
  layout::PassScratch scratch;
  TextMemo memo;
  std::optional<frame::RetainedFrame> retained;
  frame::LaidOut spare;
  layout::LayoutTree full_tree;
  layout::PassScratch full_scratch;

  // Lays `frame` out by the reusing route and `again`, the same frame built afresh, by the full
  // one, and checks they agree bit for bit. Whether the previous results were handed back.
  bool lay_out(frame::FrameTree frame, const frame::FrameTree& again, const Rect& viewport,
               tovu_text::TextContext& text, float scale, int round) {
    frame::LaidOut out = std::move(spare);
    layout_frame(frame, viewport, text, tree, scratch, scale, out, &memo,
                 retained ? &*retained : nullptr);
    const bool reused = memo.reused;
    retain(std::move(frame), out, retained, &spare);
    frame::LaidOut want;
    layout_frame(again, viewport, text, full_tree, full_scratch, scale, want);
    expect_same_bits(*retained, want, round);
    return reused;
  }
};

TEST(LayoutReuse, HandsBackThePreviousResultsExactlyWhenNothingLaidOutChanged) {
  std::mt19937 rng(52);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::uint64_t next_id = 1;
  // One of the look's text layout options.
  auto change_text = [&](Planned& p) {
    switch (pick(7)) {
      case 0:
        p.weight = 1 - p.weight;
        break;
      case 5:
        p.size = pick(2);
        break;
      case 6:
        p.italic = !p.italic;
        break;
      case 1:
        p.line_height = pick(3);
        break;
      case 2:
        p.max_lines = pick(3);
        break;
      case 3:
        p.ellipsis = !p.ellipsis;
        break;
      default:
        p.align_text = pick(5);
        break;
    }
  };
  auto random_node = [&](int parent) {
    Planned p;
    p.parent = parent;
    p.id = next_id++;
    p.direction = pick(4);
    p.widget = pick(2);
    p.content = pick(3) == 0 ? 0 : (pick(4) == 0 ? 2 : 1);
    p.text = pick(kTexts);
    p.wrap = pick(2) == 0;
    p.width = pick(kSizes);
    p.height = pick(2) == 0 ? 0 : pick(kSizes);
    p.padding = pick(kEdges);
    p.margin = pick(kEdges);
    p.gap = pick(kEdges);
    p.cross_gap = pick(kEdges);
    p.align = pick(4);
    p.justify = pick(6);
    p.tracks = pick(kTracks);
    p.font = pick(kFonts);
    if (pick(4) == 0) change_text(p);
    if (parent >= 0 && pick(3) == 0) p.share = pick(parent + 1);
    return p;
  };
  // One field of the node that moves what layout reads, its content included.
  auto change_layout = [&](Planned& p) {
    switch (pick(29)) {
      case 0:
        p.direction = pick(4);
        break;
      case 1:
        p.widget = 1 - p.widget;
        break;
      case 2:
        p.width = pick(kSizes);
        break;
      case 3:
        p.height = pick(kSizes);
        break;
      case 4:
        p.min_width = pick(3);
        break;
      case 5:
        p.padding = pick(kEdges);
        break;
      case 6:
        p.margin = pick(kEdges);
        break;
      case 7:
        p.gap = pick(kEdges);
        break;
      case 8:
        p.align = pick(4);
        break;
      case 9:
        p.justify = pick(6);
        break;
      case 10:
        p.flex_wrap = !p.flex_wrap;
        break;
      case 11:
        p.clip = !p.clip;
        break;
      case 12:
        p.pin = !p.pin;
        break;
      case 13:
        p.cell = pick(3);
        break;
      case 14:
        p.font = pick(kFonts);
        break;
      case 15:
        p.cross_gap = pick(kEdges);
        break;
      case 16:
        p.min_height = pick(3);
        break;
      case 17:
        p.max_width = pick(3);
        break;
      case 18:
        p.max_height = pick(3);
        break;
      case 19:
        p.aspect = pick(3);
        break;
      case 20:
        p.justify_items = pick(4);
        break;
      case 21:
        p.align_self = pick(5);
        break;
      case 22:
        p.justify_self = pick(5);
        break;
      case 23:
        p.align_content = pick(6);
        break;
      case 24:
        p.column_flow = !p.column_flow;
        break;
      case 25:
        p.row = pick(3);
        break;
      case 26:
        p.span = pick(4);
        break;
      case 27:
        p.border = pick(3);
        break;
      default:
        p.scroll = pick(3);
        break;
    }
  };

  tovu_text::TextContext text = tovu_text::TextContext::create();
  const std::vector<tovu_text::Font> fonts = tovu_text::collection::bundled_fonts();
  BothRoutes routes;

  // For half the rounds, looks in two stores that alternate, as a window's do.
  std::array<std::vector<style::ResolvedStyle>, 2> stores;
  for (auto& store : stores) store.resize(64);
  style::ResolvedStyle root_look;
  root_look.width = Size::fraction(1);
  root_look.height = Size::fraction(1);

  std::vector<Planned> plan;
  for (int k = 0; k < 30; ++k) plan.push_back(random_node(pick(k + 1) - 1));
  Rect viewport = Rect::from_xywh(0, 0, 400, 300);
  float scale = 1;
  int reused = 0, laid_out = 0, repainted = 0, reused_other_bytes = 0;
  for (int round = 0; round < 2000; ++round) {
    // Mostly one small change, often none at all, sometimes one that layout doesn't read.
    const int event = round < 3 ? 0 : pick(34);
    const int index = pick(static_cast<int>(plan.size()));
    Planned& some = plan[static_cast<std::size_t>(index)];
    switch (event) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
      case 14:
      case 15:
        change_layout(some);
        break;
      case 16:
        some.text = pick(kTexts);
        break;
      case 17:
        some.wrap = !some.wrap;
        break;
      case 18:
        some.content = pick(6) == 0 ? 3 : pick(3);  // sometimes an editor
        break;
      case 19:
      case 25:
      case 26:
        some.ink = 1 - some.ink;  // text colour: a text's layout carries its paint
        break;
      case 20:
        some.tracks = pick(kTracks);
        break;
      case 21:
        some.parent = pick(index + 1) - 1;  // moved under another node, in the same place
        break;
      case 8:
        // A node added anywhere, its parent before it.
        if (plan.size() < 60) {
          const int at = pick(static_cast<int>(plan.size()) + 1);
          for (Planned& p : plan) {
            if (p.parent >= at) ++p.parent;
          }
          plan.insert(plan.begin() + at, random_node(pick(at + 1) - 1));
        }
        break;
      case 9: {
        // A leaf dropped.
        const int at = pick(static_cast<int>(plan.size()));
        bool leaf = true;
        for (const Planned& p : plan) leaf = leaf && p.parent != at;
        if (leaf && plan.size() > 5) {
          plan.erase(plan.begin() + at);
          for (Planned& p : plan) {
            if (p.parent > at) --p.parent;
          }
        }
        break;
      }
      case 10:
        viewport = Rect::from_xywh(0, 0, static_cast<float>(300 + pick(3) * 50), 300);
        break;
      case 11:
        viewport = Rect::from_xywh(static_cast<float>(pick(2)) * 0.5f, 0, viewport.width(), 300);
        break;
      case 12:
        scale = pick(2) == 0 ? 1.0f : 1.5f;
        break;
      case 13:
        // New fonts: the named family, served by fallback so far, gets a face of its own, an
        // italic one too, which its italic texts then take.
        text.fonts().add_font_as(
            fonts[static_cast<std::size_t>(pick(static_cast<int>(fonts.size())))], "Added later",
            400,
            pick(2) == 0 ? tovu_text::collection::FontStyle::Normal
                         : tovu_text::collection::FontStyle::Italic);
        break;
      case 22:
        some.font = pick(kFonts);  // an icon's size, a text's measure
        break;
      case 23:
      case 24:
        some.background = pick(4);  // not read by layout
        break;
      case 31:
        root_look.padding[pick(4)] = edge_of(pick(kEdges));  // in place, where it was
        break;
      case 27:
        some.isolate = !some.isolate;  // other look bytes, the same inputs
        break;
      case 28:
        some.ghost = pick(3);
        break;
      case 32:
      case 33:
        change_text(some);  // a text's layout options: its measure, lines and placement
        break;
      case 29:
      case 30:
        some.share = pick(3) == 0 ? -1 : pick(index + 1) - 1;  // another node's look
        break;
      default:
        break;
    }

    const bool stored = round / 250 % 2 == 1;
    const bool handed_back = routes.lay_out(
        build(plan, stored ? &stores[round % 2] : nullptr, stored ? &root_look : nullptr),
        build(plan, nullptr, stored ? &root_look : nullptr), viewport, text, scale, round);
    if (HasFatalFailure()) return;
    (handed_back ? reused : laid_out) += 1;
    if (handed_back && (event == 27 || event == 28)) ++reused_other_bytes;
    // A text in a new colour, placed as before.
    if (handed_back && (event == 19 || event == 25 || event == 26) && some.content == 1) {
      ++repainted;
    }
  }
  // Both routes came up often.
  EXPECT_GT(reused, 400) << laid_out;
  EXPECT_GT(laid_out, 400) << reused;
  EXPECT_GT(repainted, 30) << "texts laid out again in a new paint";
  EXPECT_GT(reused_other_bytes, 30) << "looks whose other bytes give the same inputs";
}

// Containers whose children fill them past their size, so that what only a full container shows
// comes into play: wrapping, the alignment of lines and of items in their cells, where a grid
// places a child, and the italic face a family has. One field changed a round, each frame
// against a full layout.
TEST(LayoutReuse, ContainerAndItemFieldsChangedAreLaidOutAgain) {
  std::mt19937 rng(2026);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  constexpr int kChildren = 5;
  std::vector<Planned> plan;
  std::vector<int> containers;
  std::uint64_t id = 1;
  // A row and a column, each wrapping or not, and two grids: half the width each, the whole
  // height left; children of fixed sizes and texts in a family with an italic face.
  for (int direction : {0, 1, 3, 3}) {
    Planned box;
    box.id = id++;
    box.direction = direction;
    box.width = 5;   // half
    box.height = 3;  // what is left
    box.tracks = direction == 3 ? 1 + pick(3) : 0;
    containers.push_back(static_cast<int>(plan.size()));
    plan.push_back(box);
    const int at = containers.back();
    for (int c = 0; c < kChildren; ++c) {
      Planned child;
      child.id = id++;
      child.parent = at;
      child.width = c % 2 == 0 ? 1 : 6;  // 40 or 120 wide
      child.height = 1;
      child.font = 2;
      if (c % 2 == 1) {
        child.content = 1;
        child.text = 1 + c % 2;
        child.wrap = false;
      }
      plan.push_back(child);
    }
  }
  tovu_text::TextContext text = tovu_text::TextContext::create();
  const std::vector<tovu_text::Font> fonts = tovu_text::collection::bundled_fonts();
  ASSERT_GE(fonts.size(), 2u);
  text.fonts().add_font_as(fonts[0], "Added later", 400, tovu_text::collection::FontStyle::Normal);
  text.fonts().add_font_as(fonts[1], "Added later", 400, tovu_text::collection::FontStyle::Italic);
  const Rect viewport = Rect::from_xywh(0, 0, 400, 300);
  BothRoutes routes;
  for (int round = 0; round < 600; ++round) {
    Planned& box = plan[static_cast<std::size_t>(containers[static_cast<std::size_t>(pick(4))])];
    Planned& child = plan[static_cast<std::size_t>(containers[static_cast<std::size_t>(pick(4))] +
                                                   1 + pick(kChildren))];
    switch (round == 0 ? -1 : pick(12)) {
      case 0:
        box.flex_wrap = !box.flex_wrap;
        break;
      case 1:
        box.align_content = pick(6);
        break;
      case 2:
        box.justify_items = pick(4);
        break;
      case 3:
        box.align = pick(4);
        break;
      case 4:
        box.justify = pick(6);
        break;
      case 5:
        box.column_flow = !box.column_flow;
        break;
      case 6:
        child.cell = pick(3);
        break;
      case 7:
        child.row = pick(3);
        break;
      case 8:
        child.span = pick(4);
        break;
      case 9:
        child.justify_self = pick(5);
        break;
      case 10:
        child.italic = !child.italic;
        break;
      case 11:
        child.align_self = pick(5);
        break;
      default:
        break;
    }
    routes.lay_out(build(plan), build(plan), viewport, text, 1, round);
    if (HasFatalFailure()) return;
  }
}

// Rows of a table as grids, each with its own copy of its tracks, one row's tracks changed now
// and then in one part only: a frame is handed back exactly when no row's tracks changed.
TEST(LayoutReuse, GridTracksChangedInOnePartAreLaidOutAgain) {
  std::mt19937 rng(1170);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  constexpr int kRows = 5, kCells = 3;
  std::vector<Planned> plan;
  std::uint64_t id = 1;
  for (int r = 0; r < kRows; ++r) {
    Planned row;
    row.id = id++;
    row.direction = 3;
    row.width = 3;  // the whole width
    row.tracks = 1;
    row.share = r > 0 ? 0 : -1;
    const int at = static_cast<int>(plan.size());
    plan.push_back(row);
    for (int c = 0; c < kCells; ++c) {
      Planned cell;
      cell.id = id++;
      cell.parent = at;
      cell.content = 1;
      cell.text = (r + c) % kTexts;
      cell.wrap = false;
      cell.share = c > 0 ? at + 1 : -1;
      plan.push_back(cell);
    }
  }
  tovu_text::TextContext text = tovu_text::TextContext::create();
  const Rect viewport = Rect::from_xywh(0, 0, 400, 300);
  layout::LayoutTree tree, full_tree;
  layout::PassScratch scratch, full_scratch;
  TextMemo memo;
  std::optional<frame::RetainedFrame> retained;
  frame::LaidOut spare;
  int reused = 0, changed = 0;
  for (int round = 0; round < 400; ++round) {
    Planned& row = plan[static_cast<std::size_t>(pick(kRows) * (1 + kCells))];
    const int before = row.tracks;
    if (round > 1 && pick(2) == 0) row.tracks = pick(kAllTracks);
    frame::FrameTree frame = build(plan);
    frame::LaidOut out = std::move(spare);
    layout_frame(frame, viewport, text, tree, scratch, 1, out, &memo,
                 retained ? &*retained : nullptr);
    if (round > 0 && row.tracks == before) {
      EXPECT_TRUE(memo.reused) << round;
    }
    if (memo.reused) ++reused;
    if (row.tracks != before) ++changed;
    retain(std::move(frame), out, retained, &spare);
    frame::LaidOut want;
    layout_frame(build(plan), viewport, text, full_tree, full_scratch, 1, want);
    expect_same_bits(*retained, want, round);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(reused, 200);
  EXPECT_GT(changed, 150);
}

// A text painted over and back on the next frames: each frame's layout is in that frame's paint,
// though the look's bytes are those of two frames before.
TEST(LayoutReuse, ATextPaintedBackIsLaidOutInEachPaint) {
  tovu_text::TextContext text = tovu_text::TextContext::create();
  std::vector<Planned> plan(2);
  plan[0].content = 1;
  plan[0].text = 2;
  plan[1].parent = 0;
  plan[1].content = 1;
  const Rect viewport = Rect::from_xywh(0, 0, 300, 200);
  layout::LayoutTree tree, full_tree;
  layout::PassScratch scratch, full_scratch;
  TextMemo memo;
  std::optional<frame::RetainedFrame> retained;
  for (int round = 0; round < 8; ++round) {
    plan[0].ink = round >= 2 ? round % 2 : 0;
    frame::LaidOut out;
    layout_frame(build(plan), viewport, text, tree, scratch, 1, out, &memo,
                 retained ? &*retained : nullptr);
    if (round > 0) {
      EXPECT_TRUE(memo.reused) << round;
    }
    retain(build(plan), out, retained);
    frame::LaidOut want;
    layout_frame(build(plan), viewport, text, full_tree, full_scratch, 1, want);
    expect_same_bits(*retained, want, round);
  }
}

// Nodes that share a look, one at a time showing a look of its own that layout reads alike
// (other bytes, then a text colour as well), the node before sharing again: its look's bytes
// are kept again for it, and the kept looks stay within one per node, so every frame is handed
// back, without allocating while no text needs laying out again.
TEST(LayoutReuse, LooksAlikeForLayoutAreKeptAgainWithinOnePerNode) {
  tovu_text::TextContext text = tovu_text::TextContext::create();
  constexpr int kNodes = 24;
  std::vector<Planned> plan(kNodes);
  for (int k = 0; k < kNodes; ++k) {
    plan[k].id = static_cast<std::uint64_t>(k + 1);
    plan[k].content = 1;
    plan[k].text = k % kTexts;
    plan[k].width = 1 + k % 3;
    plan[k].share = k > 0 ? 0 : -1;
  }
  const Rect viewport = Rect::from_xywh(0, 0, 300, 200);
  layout::LayoutTree tree, full_tree;
  layout::PassScratch scratch, full_scratch;
  TextMemo memo;
  std::optional<frame::RetainedFrame> retained;
  frame::LaidOut spare;
  for (int round = 0; round < 200; ++round) {
    const bool repaints = round >= 100;
    for (int k = 1; k < kNodes; ++k) plan[k].share = 0;
    Planned& own = plan[static_cast<std::size_t>(1 + round % (kNodes - 1))];
    own.share = -1;
    own.width = 1;  // as node 0's look
    own.isolate = true;
    own.ink = repaints ? 1 : 0;
    frame::FrameTree frame = build(plan);
    const std::size_t nodes = frame.nodes.size();
    frame::LaidOut out = std::move(spare);
    std::size_t allocations = 0;
    {
      test_support::AllocationCounter count;
      layout_frame(frame, viewport, text, tree, scratch, 1, out, &memo,
                   retained ? &*retained : nullptr);
      allocations = count.count();
    }
    if (round > 0) {
      ASSERT_TRUE(memo.reused) << round;
    }
    if (round > 1 && !repaints) {
      EXPECT_EQ(allocations, 0u) << round;
    }
    EXPECT_LE(memo.layout_looks.size(), nodes) << round;
    EXPECT_LE(memo.text_looks.size(), nodes) << round;
    retain(std::move(frame), out, retained, &spare);
    frame::LaidOut want;
    layout_frame(build(plan), viewport, text, full_tree, full_scratch, 1, want);
    expect_same_bits(*retained, want, round);
    if (HasFatalFailure()) return;
  }
}

// The tree handed in must be the one the memo's last layout wrote: another layout into it in
// between (or another tree) means nothing is handed back.
TEST(LayoutReuse, OnlyTheTreeTheLastLayoutLeftIsTrusted) {
  tovu_text::TextContext text = tovu_text::TextContext::create();
  std::vector<Planned> plan(3);
  plan[1].parent = 0;
  plan[1].content = 1;
  plan[1].text = 2;
  plan[1].width = 1;
  plan[2].content = 1;
  const Rect viewport = Rect::from_xywh(0, 0, 300, 200);
  layout::LayoutTree tree, other;
  layout::PassScratch scratch;
  TextMemo memo;
  std::optional<frame::RetainedFrame> retained;
  auto run = [&](const std::vector<Planned>& p, layout::LayoutTree& into) {
    frame::LaidOut out;
    layout_frame(build(p), viewport, text, into, scratch, 1, out, &memo,
                 retained ? &*retained : nullptr);
    retain(build(p), out, retained);
  };
  run(plan, tree);
  run(plan, tree);
  EXPECT_TRUE(memo.reused);
  // Handed back into lists of the right size, nothing is allocated.
  {
    const frame::FrameTree same = build(plan);
    frame::LaidOut into;
    layout_frame(same, viewport, text, tree, scratch, 1, into, &memo, &*retained);
    test_support::AllocationCounter count;
    layout_frame(same, viewport, text, tree, scratch, 1, into, &memo, &*retained);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_TRUE(memo.reused);
  }

  // A plain layout of a wider box into the same tree: the tree's inputs are no longer those the
  // retained frame was laid out with, though they match the frame handed in next.
  std::vector<Planned> wider = plan;
  wider[1].width = 4;
  frame::LaidOut plain;
  layout_frame(build(wider), viewport, text, tree, scratch, 1, plain);
  run(wider, tree);
  EXPECT_FALSE(memo.reused);
  EXPECT_EQ(retained->rects.rects, plain.rects.rects);
  run(wider, tree);
  EXPECT_TRUE(memo.reused);
  run(wider, other);
  EXPECT_FALSE(memo.reused);
  EXPECT_EQ(retained->rects.rects, plain.rects.rects);
}

}  // namespace
}  // namespace tovu_ui::layout_bridge
