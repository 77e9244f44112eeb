#include "tovu_ui/ui/node_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "../golden_frame.h"
#include "test_support/alloc_counter.h"
#include "ui_harness.h"

namespace tovu_ui::ui {
namespace {

using namespace testing;  // NOLINT

TEST(NodeBuilder, ADisabledNodeTakesNoInteractionAndNoFocus) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}};
  Response seen;
  auto build = [&](Ui& ui) {
    NodeBuilder b = node(ui, 1, clicks());
    b.disabled = true;
    seen = std::move(b).show();
  };
  s.frame(0, build);
  s.click_at({10, 10}, 5);
  s.frame(10, build);
  EXPECT_FALSE(seen.clicked);
  EXPECT_FALSE(seen.hovered);
  EXPECT_FALSE(seen.enabled);
  EXPECT_EQ(seen.rect, Rect::from_xywh(0, 0, 100, 40)) << "rectangles stay";
  EXPECT_FALSE(s.node(1).focusable);
  EXPECT_TRUE(s.node(1).access->disabled);
  EXPECT_TRUE(s.retained().focus_order.empty());
}

TEST(NodeBuilder, StateComesFromTheResponseOrTheParent) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}, {2, Rect::from_xywh(40, 10, 20, 20)}};
  auto build = [&](Ui& ui) {
    auto [response, inner] = node(ui, 1, clicks()).begin();
    NodeBuilder label = node(inner, 2);
    label.inherit_state = true;
    std::move(label).show();
  };
  s.frame(0, build);
  s.event(input::PointerMoved{{5, 5}}, 5);  // over the button's padding, not the label
  s.frame(10, build);
  EXPECT_TRUE(s.node(1).state.hovered);
  EXPECT_TRUE(s.node(2).state.hovered);

  // A pointer press focuses without the focused look; Tab shows it.
  s.click_at({5, 5}, 15);
  s.frame(20, build);
  s.frame(25, build);
  EXPECT_TRUE(s.node(1).access->focused);
  EXPECT_FALSE(s.node(1).state.focused);
  s.key(input::NamedKey::Tab, 30);
  s.frame(35, build);
  s.frame(40, build);
  EXPECT_TRUE(s.node(1).state.focused);
}

TEST(NodeBuilder, TheClickPresetNamesButtons) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::vector<access::Action> actions;
    access::AccessRole role;
    std::vector<access::Action> want;
  };
  using namespace access::actions;  // NOLINT
  const Case cases[] = {
      {"named", "Play", {}, access::AccessRole::Button, {Click{}}},
      {"a toggle", "Mute", {Toggle{}}, access::AccessRole::Button, {Toggle{}}},
      {"already clickable", "Play", {Click{}}, access::AccessRole::Button, {Click{}}},
      {"no name", std::nullopt, {}, access::AccessRole::None, {}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.frame(0, [&](Ui& ui) {
      access::AccessNode a;
      a.name = c.name;
      a.actions = c.actions;
      node(ui, 1, clicks()).access(a).show();
    });
    EXPECT_EQ(s.node(1).access->role, c.role) << c.what;
    EXPECT_EQ(s.node(1).access->actions, c.want) << c.what;
  }
  // A role set by the widget is left alone.
  Screen s;
  s.frame(0, [&](Ui& ui) {
    access::AccessNode a;
    a.role = access::AccessRole::Button;
    node(ui, 1, clicks()).access(a).show();
  });
  EXPECT_TRUE(s.node(1).access->actions.empty());
}

TEST(NodeBuilder, APaintCallbackBeatsContentAndContentBeatsText) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    node(ui, 1)
        .text("hidden")
        .paint([](UiCanvas& c, Rect, const Response&) {
          c.canvas.fill(tovu_gfx::Paint::solid({1, 0, 0, 1}),
                        tovu_gfx::Shape{Rect{{0, 0}, {1, 1}}});
        })
        .show();
    node(ui, 2).text("hidden").content(frame::content::Icon{}).show();
    node(ui, 3).text("shown").show();
    node(ui, 4).show();
  });
  EXPECT_TRUE(std::holds_alternative<frame::content::Drawing>(s.node(1).content));
  EXPECT_TRUE(std::holds_alternative<frame::content::Icon>(s.node(2).content));
  ASSERT_TRUE(std::holds_alternative<frame::content::Text>(s.node(3).content));
  EXPECT_EQ(std::get<frame::content::Text>(s.node(3).content).text, "shown");
  EXPECT_TRUE(std::holds_alternative<frame::content::None>(s.node(4).content));
}

// Texts handed over as views and tracks by reference go into storage the frame keeps, and the
// drawn lists come back to the context: frame after frame, with texts growing and shrinking
// across the inline size, that route draws what copies into fresh storage draw, and a warm
// frame of it allocates at least one list per glyph run less.
// g++ 12 at -O1 with the sanitizers warns falsely on the kinds' variant temporaries here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(NodeBuilder, BorrowedTextsAndTracksAndRecycledListsDrawWhatCopiesDraw) {
  const layout::GridTracks tracks{{layout::Size::fixed(90), layout::Size::fraction(1)}, {}};
  std::vector<std::string> texts(8);
  auto fill_texts = [&](int frame) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = std::string(3 + (i * 7 + static_cast<std::size_t>(frame) * 11) % 29,
                             static_cast<char>('a' + i));
    }
  };
  auto build = [&](Ui& root, bool borrowed) {
    for (std::uint64_t r = 0; r < 4; ++r) {
      NodeBuilder row = root.with_scope(Id{r + 1}).node().kind(style::WidgetKind::TableRow);
      if (borrowed) {
        row = std::move(row).tracks(tracks);
      } else {
        row.grid_tracks = tracks;
      }
      std::move(row).show_children([&](const Ui& cells) {
        for (std::uint64_t c = 0; c < 2; ++c) {
          NodeBuilder cell = cells.with_scope(Id{c + 1}).node().kind(style::WidgetKind::TableCell);
          cell.wrap = false;
          const std::string& t = texts[r * 2 + c];
          if (borrowed) {
            std::move(cell).text(t).show();
          } else {
            std::move(cell).content(frame::content::Text{t, false}).show();
          }
        }
        return 0;
      });
    }
  };
  const Vec2 size{300, 120};
  const FrameInput input{
      std::chrono::milliseconds(0), Rect::from_xywh(0, 0, size.x, size.y), 1, {}};
  auto frame_of = [&](Context& ctx, bool borrowed) {
    for (;;) {
      Ui root = ctx.begin_pass(input);
      build(root, borrowed);
      if (std::optional<FrameOutput> out = ctx.end_pass()) return std::move(*out);
    }
  };
  Context plain = Context::with_theme(style::Theme::dark());
  Context fast = Context::with_theme(style::Theme::dark());
  // Painted every frame: an unchanged frame would hand its list out again and record no glyphs.
  fast.shared().lend_mut("test", [](ContextState& s) { s.drawn.enabled = false; });
  for (int frame = 0; frame < 6; ++frame) {
    fill_texts(frame);
    const FrameOutput a = frame_of(plain, false);
    FrameOutput b = frame_of(fast, true);
    ASSERT_EQ(a.display_list.commands.size(), b.display_list.commands.size()) << frame;
    for (std::size_t i = 0; i < a.display_list.commands.size(); ++i) {
      EXPECT_EQ(a.display_list.commands[i].index(), b.display_list.commands[i].index());
    }
    EXPECT_EQ(tovu_ui::testing::render_display_list(a.display_list, size).pixels,
              tovu_ui::testing::render_display_list(b.display_list, size).pixels)
        << "frame " << frame;
    const auto& nodes = fast.shared().borrow()->retained->tree.nodes;
    const auto& copied = plain.shared().borrow()->retained->tree.nodes;
    ASSERT_EQ(nodes.size(), copied.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(nodes[i].content.index(), copied[i].content.index());
      if (const auto* t = std::get_if<frame::content::Text>(&copied[i].content)) {
        EXPECT_EQ(std::get<frame::content::Text>(nodes[i].content).text, t->text);
      }
      EXPECT_EQ(nodes[i].grid_tracks != nullptr, copied[i].grid_tracks != nullptr);
      if (copied[i].grid_tracks) {
        EXPECT_EQ(nodes[i].grid_tracks->columns, tracks.columns);
      }
    }
    fast.recycle(std::move(b.display_list));
  }
  // The same texts again: every glyph list, text and track list has its room from an earlier
  // frame, where the copying route makes each anew.
  frame_of(plain, false);
  fast.recycle(frame_of(fast, true).display_list);
  std::size_t copying = 0, borrowing = 0, runs = 0;
  {
    test_support::AllocationCounter count;
    const FrameOutput out = frame_of(plain, false);
    copying = count.count();
    for (const tovu_gfx::DrawCmd& c : out.display_list.commands) {
      runs += std::holds_alternative<tovu_gfx::cmd::Glyphs>(c);
    }
  }
  {
    test_support::AllocationCounter count;
    FrameOutput out = frame_of(fast, true);
    fast.recycle(std::move(out.display_list));
    borrowing = count.count();
  }
  EXPECT_GT(runs, 0u);
  EXPECT_LE(borrowing + runs, copying);
}
#pragma GCC diagnostic pop

// A node without a paint callback is built in its place; one with a callback takes the plain
// route. Random nodes built both ways come out the same in everything but their content.
TEST(NodeBuilder, NodesBuiltInPlaceMatchNodesBuiltThroughAPaintCallback) {
  struct Shape {
    style::WidgetKind kind;
    bool odd, disabled, inherit, focusable, nest, named, styled;
    Senses senses;
    std::uint8_t layer;
  };
  const style::WidgetKind kinds[] = {style::WidgetKind::Plain, style::WidgetKind::Button,
                                     style::WidgetKind::Label, style::WidgetKind::TableRow,
                                     style::WidgetKind::Row,   style::WidgetKind::TextInput};
  std::mt19937 rng(21);
  std::vector<Shape> shapes;
  for (int i = 0; i < 300; ++i) {
    Shape sh{kinds[rng() % 6],
             rng() % 2 == 0,
             rng() % 4 == 0,
             rng() % 3 == 0,
             rng() % 2 == 0,
             rng() % 3 == 0,
             rng() % 2 == 0,
             rng() % 2 == 0,
             {},
             0};
    sh.senses.hover = rng() % 2;
    sh.senses.click = rng() % 2;
    sh.senses.focus = rng() % 3 == 0;
    sh.layer = rng() % 4 == 0 ? 3 : NodeBuilder::kParentLayer;
    shapes.push_back(sh);
  }
  auto build = [&](Ui& root, bool with_callback) {
    std::vector<Ui> open{root};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const Shape& sh = shapes[i];
      NodeBuilder b = open.back().with_scope(Id{i + 1}).node().kind(sh.kind).senses(sh.senses);
      if (sh.odd) b = std::move(b).variant(style::Variant("odd"));
      if (sh.named) b = std::move(b).access(AccessNode{}.with_name("n"));
      if (sh.styled) {
        b = std::move(b).style([&](style::Style st) {
          st.padding = style::Sides{1, 2, 3, static_cast<float>(i % 5)};
          st.bg(tovu_core::color::Color{0.5f, 0.25f, 0, 1});
          return st;
        });
      }
      b.disabled = sh.disabled;
      b.inherit_state = sh.inherit;
      b.focusable = sh.focusable;
      b.layer_ = sh.layer;
      if (with_callback) b = std::move(b).paint([](UiCanvas&, Rect, const Response&) {});
      if (sh.nest && open.size() < 6) {
        open.push_back(std::move(b).begin().second);
      } else {
        std::move(b).show();
        if (open.size() > 1 && rng() % 3 == 0) open.pop_back();
      }
    }
  };
  Screen plain, in_place;
  for (int ms : {0, 16, 32}) {
    rng.seed(5);
    plain.frame(ms, [&](Ui& ui) { build(ui, true); });
    rng.seed(5);
    in_place.frame(ms, [&](Ui& ui) { build(ui, false); });
  }
  const auto& a = plain.retained().tree.nodes;
  const auto& b = in_place.retained().tree.nodes;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const frame::Node& x = a[i];
    const frame::Node& y = b[i];
    ASSERT_EQ(x.id, y.id) << i;
    EXPECT_EQ(x.parent, y.parent) << i;
    EXPECT_EQ(x.children, y.children) << i;
    EXPECT_EQ(x.layer, y.layer) << i;
    EXPECT_EQ(x.focusable, y.focusable) << i;
    EXPECT_EQ(x.kind, y.kind) << i;
    EXPECT_EQ(x.variant.has_value(), y.variant.has_value()) << i;
    EXPECT_EQ(x.senses.takes_pointer(), y.senses.takes_pointer()) << i;
    EXPECT_EQ(x.state.hovered, y.state.hovered) << i;
    EXPECT_EQ(x.state.disabled, y.state.disabled) << i;
    EXPECT_EQ(x.access->role, y.access->role) << i;
    EXPECT_EQ(x.access->name, y.access->name) << i;
    EXPECT_EQ(x.access->disabled, y.access->disabled) << i;
    EXPECT_EQ(x.access->actions.size(), y.access->actions.size()) << i;
    EXPECT_EQ(x.enter.has_value(), y.enter.has_value()) << i;
    const style::ResolvedStyle& p = *x.style;
    const style::ResolvedStyle& q = *y.style;
    EXPECT_EQ(p.width, q.width) << i;
    EXPECT_EQ(p.padding, q.padding) << i;
    EXPECT_EQ(p.margin, q.margin) << i;
    EXPECT_EQ(p.gap, q.gap) << i;
    EXPECT_EQ(p.direction, q.direction) << i;
    EXPECT_EQ(p.background, q.background) << i;
    EXPECT_EQ(p.border, q.border) << i;
    EXPECT_EQ(p.corner_radii, q.corner_radii) << i;
    EXPECT_EQ(p.box_shadows, q.box_shadows) << i;
    EXPECT_EQ(p.opacity, q.opacity) << i;
    EXPECT_EQ(p.cursor, q.cursor) << i;
    EXPECT_EQ(p.transition, q.transition) << i;
    EXPECT_TRUE(p.same_text_layout(q)) << i;
    EXPECT_EQ(p.text_shadows, q.text_shadows) << i;
  }
}

// Every field of two access records, bound so that a field added later fails to compile here.
void expect_same_access(const AccessNode& x, const AccessNode& y, std::size_t at) {
  const auto& [numbers, actions, name, description, value, role, role_detail, disabled, selected,
               focused, modal, other_states, expanded, other_optional_states,
               active_descendant] = x;
  EXPECT_EQ(numbers, y.numbers) << at;
  EXPECT_TRUE(actions == y.actions) << at;
  EXPECT_EQ(name, y.name) << at;
  EXPECT_EQ(description, y.description) << at;
  EXPECT_EQ(value.index(), y.value.index()) << at;
  EXPECT_EQ(role, y.role) << at;
  EXPECT_EQ(role_detail, y.role_detail) << at;
  EXPECT_EQ(disabled, y.disabled) << at;
  EXPECT_EQ(selected, y.selected) << at;
  EXPECT_EQ(focused, y.focused) << at;
  EXPECT_EQ(modal, y.modal) << at;
  EXPECT_EQ(other_states, y.other_states) << at;
  EXPECT_EQ(expanded, y.expanded) << at;
  EXPECT_EQ(other_optional_states, y.other_optional_states) << at;
  EXPECT_EQ(active_descendant, y.active_descendant) << at;
}

// A builder makes its own style and access record only when a node writes one. Random nodes
// whose builders make both up front come out the same as nodes that leave them unmade, in look,
// state and access record, while Tab walks the focus over them and the pointer moves about.
TEST(NodeBuilder, RecordsLeftUnmadeReadAsDefaultOnes) {
  struct Shape {
    style::WidgetKind kind;
    bool odd, disabled, inherit, focusable, nest, selected, styled, text;
    int named;  // 0: no name, 1: from a view, 2: in the record
    Senses senses;
  };
  const style::WidgetKind kinds[] = {style::WidgetKind::Plain, style::WidgetKind::Button,
                                     style::WidgetKind::Label, style::WidgetKind::TableCell,
                                     style::WidgetKind::Row};
  constexpr std::uint64_t kNodes = 200;
  std::mt19937 rng(33);
  std::vector<Shape> shapes;
  for (std::uint64_t i = 0; i < kNodes; ++i) {
    Shape sh{kinds[rng() % 5],
             rng() % 3 == 0,
             rng() % 5 == 0,
             rng() % 4 == 0,
             rng() % 3 == 0,
             rng() % 4 == 0,
             rng() % 6 == 0,
             rng() % 3 == 0,
             rng() % 2 == 0,
             0,
             {}};
    sh.named = static_cast<int>(rng() % 3);
    sh.senses.hover = rng() % 2;
    sh.senses.click = rng() % 3 == 0;
    sh.senses.focus = rng() % 3 == 0;
    shapes.push_back(sh);
  }
  auto build = [&](Ui& root, bool made_up_front) {
    std::mt19937 closing(9);
    std::vector<Ui> open{root};
    for (std::uint64_t i = 0; i < kNodes; ++i) {
      const Shape& sh = shapes[i];
      NodeBuilder b = node(open.back(), i + 1, sh.senses).kind(sh.kind);
      if (made_up_front) {
        static_cast<void>(*b.style_);
        static_cast<void>(*b.access_);
      }
      if (sh.odd) b.variant_.emplace("odd");
      if (sh.selected) b.access_->selected = true;
      if (sh.named == 1) b.name_view_ = "view";
      if (sh.named == 2) b.access_->name = "record";
      if (sh.styled) {
        b = std::move(b).style([&](style::Style st) {
          st.padding = style::Sides{1, 2, 3, static_cast<float>(i % 4)};
          st.on_focus([](style::Style f) { return f.with_opacity(0.5f); });
          return st;
        });
      }
      if (sh.text) b.text_view_ = "text";
      // An empty style handed over, as widgets hand over their own.
      if (sh.named == 0 && sh.odd) b.style_ = style::Style{};
      b.disabled = sh.disabled;
      b.inherit_state = sh.inherit;
      b.focusable = sh.focusable;
      if (sh.nest && open.size() < 5) {
        open.push_back(std::move(b).begin().second);
      } else {
        std::move(b).show();
        if (open.size() > 1 && closing() % 3 == 0) open.pop_back();
      }
    }
  };
  Screen made, unmade;
  for (Screen* s : {&made, &unmade}) {
    for (std::uint64_t i = 1; i <= kNodes; ++i) {
      s->layout->rects[i] =
          Rect::from_xywh(static_cast<float>(i % 20) * 40, static_cast<float>(i / 20) * 40, 40, 40);
    }
  }
  for (int step = 0; step < 12; ++step) {
    const int ms = 16 * (step + 1);
    for (Screen* s : {&made, &unmade}) {
      if (step > 0) {
        s->key(input::NamedKey::Tab, ms - 8);
        s->event(input::PointerMoved{{static_cast<float>(step * 97 % 800),
                                      static_cast<float>(step * 61 % 400)}},
                 ms - 8);
      }
      s->frame(ms, [&](Ui& ui) { build(ui, s == &made); });
    }
    const auto& a = made.retained().tree.nodes;
    const auto& b = unmade.retained().tree.nodes;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      const frame::Node& x = a[i];
      const frame::Node& y = b[i];
      ASSERT_EQ(x.id, y.id) << i;
      EXPECT_EQ(x.parent, y.parent) << i;
      EXPECT_EQ(x.layer, y.layer) << i;
      EXPECT_EQ(x.focusable, y.focusable) << i;
      EXPECT_EQ(x.kind, y.kind) << i;
      EXPECT_EQ(x.variant, y.variant) << i;
      EXPECT_EQ(x.senses, y.senses) << i;
      EXPECT_EQ(x.content.index(), y.content.index()) << i;
      EXPECT_EQ(x.state.hovered, y.state.hovered) << i;
      EXPECT_EQ(x.state.active, y.state.active) << i;
      EXPECT_EQ(x.state.focused, y.state.focused) << i;
      EXPECT_EQ(x.state.disabled, y.state.disabled) << i;
      EXPECT_EQ(x.state.selected, y.state.selected) << i;
      EXPECT_TRUE(x.style == y.style) << i;
      expect_same_access(*x.access, *y.access, i);
    }
  }
}

// A node with no style of its own takes the look kept for an earlier node with the same parent,
// kind, variant and state; scoped styles turn that off. Random trees built with and without the
// kept looks resolve to the same styles, built again unchanged, with some styles changed, and
// under a changed theme.
TEST(NodeBuilder, NodesTakingAKeptLookMatchNodesResolvedLayerByLayer) {
  const style::WidgetKind kinds[] = {style::WidgetKind::Plain,        style::WidgetKind::Button,
                                     style::WidgetKind::Label,        style::WidgetKind::TableRow,
                                     style::WidgetKind::TableCell,    style::WidgetKind::Toggle,
                                     style::WidgetKind::custom("tag")};
  const char* const variants[] = {"odd", "primary", "muted"};
  std::mt19937 rng;
  // Changes a few of the styles a build gives, from a second generator so the tree stays.
  std::mt19937 nudge;
  bool nudging = false;
  bool scoping = false;
  auto build = [&](Ui& root) {
    std::vector<Ui> open{root};
    for (std::uint64_t i = 0; i < 400; ++i) {
      NodeBuilder b = open.back().with_scope(Id{i + 1}).node().kind(kinds[rng() % 7]);
      if (rng() % 3 == 0) b = std::move(b).variant(style::Variant(variants[rng() % 3]));
      const unsigned shade = nudging && nudge() % 4 == 0 ? nudge() % 3 : 0;
      switch (rng() % 10) {
        case 0:
          b = std::move(b).style([&](style::Style st) {
            st.color(tovu_core::color::Color{1, 0, static_cast<float>(shade), 1});
            return st;
          });
          break;
        case 1:
          b = std::move(b).style([](style::Style st) {
            st.on_disabled([](style::Style d) { return d.with_opacity(0.5f); });
            return st;
          });
          break;
        case 2:
          b = std::move(b).style([](style::Style st) { return st; });  // styled, yet empty
          break;
        case 3:
          // Text its children inherit: size, weight, shadows.
          b = std::move(b).style([&](style::Style st) {
            st.font_size = 10.0f + static_cast<float>(shade);
            if (shade == 1) st.font_weight = 700;
            if (shade == 2) st.text_shadows = std::vector<style::TextShadow>(1);
            return st;
          });
          break;
        case 4:
          // Overrides made afresh every frame: equal by content, not by address.
          b = std::move(b).style([&](style::Style st) {
            st.padding = style::Sides{1, 2, 3, 4};
            st.on_hover([](style::Style h) { return h.with_gap(3); })
                .on_active([](style::Style a) { return a.shadow(tovu_gfx::BoxShadow{}); })
                .on_selected([&](style::Style a) { return a.with_opacity(shade ? 0.25f : 0.75f); });
            return st;
          });
          break;
        case 5:
          b = std::move(b).style([&](style::Style st) {
            st.width = layout::Size::fixed(static_cast<float>(10 + shade));
            if (shade == 2) st.ellipsis = true;
            return st;
          });
          break;
        default:
          break;
      }
      b.disabled = rng() % 5 == 0;
      b.inherit_state = rng() % 4 == 0;
      if (rng() % 5 == 0) b.access_->selected = true;
      if (rng() % 4 == 0 && open.size() < 5) {
        auto [response, inner] = std::move(b).begin();
        (void)response;
        open.push_back(inner);
      } else {
        std::move(b).show();
        if (open.size() > 1 && rng() % 6 == 0) open.pop_back();
      }
      // Now and then a scoped style for what an open node builds next, some of its children
      // built already (in every other tree: the kept looks are off for the rest of its pass).
      if (rng() % 150 == 0 && scoping) {
        style::Style scoped;
        scoped.font_size = static_cast<float>(rng() % 20 + 8);
        auto state = root.context.shared().borrow_mut();
        state->frame->add_scoped_style(open[rng() % open.size()].parent, std::move(scoped));
      }
    }
  };
  Screen plain, kept;
  plain.state().resolve_memo.enabled = false;
  int ms = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    // The tree as it was, with some styles changed, and as it was again.
    for (bool nudged : {false, false, true, false}) {
      if (seed % 2 == 1 && nudged) {
        // A changed theme: the base, a kind's style, a variant's.
        for (Screen* s : {&plain, &kept}) {
          style::Theme& theme = s->state().theme;
          style::Style change;
          change.font_size = 19;
          change.bg(tovu_core::color::Color{0, 0, 1, 1});
          if (seed == 1) theme.base.gap = 3;
          if (seed == 3) theme.restyle(style::WidgetKind::Label, change);
          if (seed == 5) theme.restyle_variant(style::WidgetKind::Button, "primary", change);
        }
      }
      ms += 16;
      nudging = nudged;
      scoping = seed % 2 == 0;
      rng.seed(seed);
      nudge.seed(seed * 7);
      plain.frame(ms, build);
      rng.seed(seed);
      nudge.seed(seed * 7);
      kept.frame(ms, build);
      const auto& a = plain.retained().tree.nodes;
      const auto& b = kept.retained().tree.nodes;
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].id, b[i].id) << i;
        EXPECT_TRUE(a[i].style == b[i].style)
            << "seed " << seed << (nudged ? " nudged" : "") << " node " << i;
      }
    }
  }
}

// Looks kept from pass to pass hold only while what they read of the theme stays: each case
// edits one such input in place between passes, and the looks built after it (and after the
// looks are given up and kept again) match a context that resolves every node layer by layer.
// While a pass runs, the kept frame's looks stay as they were.
TEST(NodeBuilder, KeptLooksFollowEveryThemeInputTheyRead) {
  using style::Theme;
  using style::WidgetKind;
  const WidgetKind tag = WidgetKind::custom("tag");
  const WidgetKind chip = WidgetKind::custom(style::StyleName::owned("chip"));
  const tovu_core::color::Color red{1, 0, 0, 1};
  auto kind_style = [](Theme& t, const WidgetKind& kind) -> style::Style& {
    for (style::WidgetStyle& e : t.widget_styles) {
      if (e.kind == kind) return e.style;
    }
    ADD_FAILURE() << "no style for the kind";
    return t.widget_styles.front().style;
  };
  auto variant_style = [](Theme& t, const WidgetKind& kind, const char* variant) -> style::Style& {
    for (style::VariantStyle& e : t.variant_styles) {
      if (e.kind == kind && e.variant == style::Variant(variant)) return e.style;
    }
    ADD_FAILURE() << "no style for the variant";
    return t.variant_styles.front().style;
  };
  struct Case {
    const char* name;
    std::function<void(Theme&)> edit;
  };
  const Case cases[] = {
      {"the base's background (not the root's)",
       [&](Theme& t) { t.base.background = tovu_gfx::Paint::solid(red); }},
      {"the base's gap", [&](Theme& t) { t.base.gap = 7; }},
      {"the root's background token", [&](Theme& t) { t.tokens.background = red; }},
      {"a kind's style", [&](Theme& t) { kind_style(t, WidgetKind::Heading).font_size = 23; }},
      {"a kind's style an inner node inherits text from",
       [&](Theme& t) { kind_style(t, WidgetKind::Button).font_weight = 900; }},
      {"a kind's state override",
       [&](Theme& t) {
         kind_style(t, WidgetKind::Heading).on_disabled([](style::Style d) {
           return d.with_opacity(0.125f);
         });
       }},
      {"a kind's style taken away",
       [&](Theme& t) {
         std::erase_if(t.widget_styles,
                       [](const style::WidgetStyle& e) { return e.kind == WidgetKind::Heading; });
       }},
      {"a style for a kind that had none",
       [&](Theme& t) {
         t.set_widget_style(chip, style::Style{}.with_padding({4, 4, 4, 4}));
       }},
      {"a custom kind's style", [&](Theme& t) { kind_style(t, tag).font_size = 30; }},
      {"a variant's style",
       [&](Theme& t) { variant_style(t, WidgetKind::Button, "primary").font_size = 31; }},
      {"a style for a variant that had none",
       [&](Theme& t) {
         t.set_variant_style(WidgetKind::Heading, "quiet", style::Style{}.with_gap(9));
       }},
  };

  // Rows of the same nodes, so later rows take the looks kept for the first. With `margin`, every
  // node has a style of its own, one for each row: a pass after an edit can meet a kind only in
  // new looks.
  float margin = 0;
  float row_margin = 0;
  auto own = [&](NodeBuilder&& b) {
    if (row_margin == 0) return std::move(b);
    return std::move(b).style([&](style::Style st) {
      return std::move(st.with_margin(style::Sides{row_margin, 0, 0, 0}));
    });
  };
  auto build = [&](Ui& root) {
    for (std::uint64_t row = 0; row < 3; ++row) {
      const std::uint64_t at = row * 20;
      row_margin = margin == 0 ? 0 : margin + static_cast<float>(row) / 4;
      auto [r1, box] = own(node(root, at + 1)).begin();
      auto [r2, heading] = own(node(box, at + 2).kind(WidgetKind::Heading)).begin();
      own(node(heading, at + 3)).show();
      NodeBuilder off = own(node(box, at + 4).kind(WidgetKind::Heading));
      off.disabled = true;
      std::move(off).show();
      auto [r5, button] =
          own(node(root, at + 5).kind(WidgetKind::Button).variant(style::Variant("primary")))
              .begin();
      own(node(button, at + 6).kind(WidgetKind::Label)).show();
      auto [r7, tagged] = own(node(root, at + 7).kind(tag)).begin();
      auto [r8, chipped] = own(node(tagged, at + 8).kind(chip)).begin();
      own(node(chipped, at + 9).kind(WidgetKind::Label).variant(style::Variant("muted"))).show();
      node(root, at + 10)
          .kind(WidgetKind::Heading)
          .style([&](style::Style st) {
            st.with_font_size(12).with_margin(style::Sides{row_margin, 0, 0, 0});
            return st;
          })
          .show();
      own(node(root, at + 11).kind(WidgetKind::Heading).variant(style::Variant("quiet"))).show();
      (void)r1, (void)r2, (void)r5, (void)r7, (void)r8;
    }
  };
  auto looks = [](Screen& s) {
    std::vector<style::ResolvedStyle> out;
    for (const frame::Node& n : s.retained().tree.nodes) out.push_back(*n.style);
    return out;
  };

  // Own styles by step: none; new ones after the edit, others after that, and the first new ones
  // again once the edit is undone, so a look resolved over the edited theme is met then; or new
  // ones only the pass after the edit, written where the kept frame's looks may be.
  const float margins[3][7] = {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 1, 1}, {0, 0, 0, 0, 2, 0, 0}};
  for (const Case& c : cases)
    for (const auto& margin_at : margins) {
      Screen plain, kept;
      plain.state().resolve_memo.enabled = false;
      for (Screen* s : {&plain, &kept}) s->state().theme.set_widget_style(tag, style::Style{});
      std::vector<style::ResolvedStyle> before;
      std::vector<style::ResolvedStyle> last;
      int ms = 0;
      // Warm, edited, the looks kept again, edited back, kept again.
      for (int step = 0; step < 7; ++step) {
        if (step == 3 || step == 5) {
          if (step == 3) before = looks(plain);
          for (Screen* s : {&plain, &kept}) {
            Theme& theme = s->state().theme;
            if (step == 3) {
              c.edit(theme);
            } else {
              theme = Theme::dark();
              theme.set_widget_style(tag, style::Style{});
            }
          }
        }
        ms += 16;
        margin = margin_at[step];
        plain.frame(ms, build);
        kept.frame(ms, [&](Ui& root) {
          build(root);
          // The looks just kept were written where the kept frame's looks are not.
          if (!last.empty()) {
            EXPECT_TRUE(looks(kept) == last) << c.name << ", step " << step;
          }
        });
        const std::vector<style::ResolvedStyle> a = looks(plain);
        last = looks(kept);
        ASSERT_EQ(a.size(), last.size()) << c.name;
        for (std::size_t i = 0; i < a.size(); ++i) {
          EXPECT_TRUE(a[i] == last[i])
              << c.name << ", step " << step << ", margin " << margin << ", node " << i;
        }
        if (step == 3) {
          EXPECT_FALSE(a == before) << c.name << " changes no look";
        }
      }
    }
}

// While a pass restyles a node, and across a pass left unfinished, the kept frame's node keeps
// its look.
TEST(NodeBuilder, TheLookTheKeptFrameReadsStaysPut) {
  Screen s;
  auto build = [&](float size) {
    return [size](Ui& ui) {
      node(ui, 1).style([&](style::Style st) { return std::move(st.with_font_size(size)); }).show();
    };
  };
  s.frame(0, build(10));
  s.frame(16, build(10));
  for (float size : {11.0f, 12.0f, 13.0f}) {
    // An unfinished pass restyles the node; the next one does again.
    Ui ui = s.ctx.begin_pass(FrameInput{milliseconds(20), Rect::from_xywh(0, 0, 800, 600), 1, {}});
    build(size + 100)(ui);
    EXPECT_EQ(s.node(1).style->font_size, size - 1) << size;
    s.frame(32, [&](Ui& root) {
      build(size)(root);
      EXPECT_EQ(s.node(1).style->font_size, size - 1) << size;
    });
    EXPECT_EQ(s.node(1).style->font_size, size);
  }
}

// The builder moves only the set fields of an access record into the node: random records
// arrive whole.
TEST(NodeBuilder, AccessRecordsArriveWhole) {
  std::mt19937 rng(8);
  std::vector<AccessNode> given;
  for (int i = 0; i < 200; ++i) {
    AccessNode a;
    for (auto& n : a.numbers) {
      if (rng() % 3 == 0) n = static_cast<float>(rng() % 100);
    }
    for (unsigned k = rng() % 4; k > 0; --k)
      a.actions.push_back(access::actions::SetNumber{1.0f * k});
    if (rng() % 2) a.name = std::string(rng() % 30, 'n');
    if (rng() % 3 == 0) a.description = "tip";
    if (rng() % 3 == 0) a.value = access::values::Number{1, 0, 2, 0.5f};
    if (rng() % 4 == 0) a.value = access::values::Text{std::string(rng() % 40, 't')};
    a.role = rng() % 2 ? access::AccessRole::Cell : access::AccessRole::None;
    a.role_detail = static_cast<std::uint8_t>(rng() % 7);
    a.selected = rng() % 2;
    a.modal = rng() % 5 == 0;
    a.other_states[rng() % 4] = true;
    if (rng() % 2) a.expanded = rng() % 2 == 0;
    a.other_optional_states[rng() % 3] = rng() % 2 == 0;
    given.push_back(std::move(a));
  }
  Screen s;
  s.frame(0, [&](Ui& ui) {
    for (std::size_t i = 0; i < given.size(); ++i) {
      node(ui, i + 1).access(given[i]).show();
    }
  });
  for (std::size_t i = 0; i < given.size(); ++i) {
    const AccessNode& want = given[i];
    const AccessNode& got = *s.node(i + 1).access;
    EXPECT_EQ(got.numbers, want.numbers) << i;
    EXPECT_TRUE(got.actions == want.actions) << i;
    EXPECT_EQ(got.name, want.name) << i;
    EXPECT_EQ(got.description, want.description) << i;
    ASSERT_EQ(got.value.index(), want.value.index()) << i;
    if (const auto* n = std::get_if<access::values::Number>(&want.value)) {
      EXPECT_EQ(std::get<access::values::Number>(got.value).step, n->step) << i;
    }
    if (const auto* t = std::get_if<access::values::Text>(&want.value)) {
      EXPECT_EQ(std::get<access::values::Text>(got.value).text, t->text) << i;
    }
    EXPECT_EQ(got.role, want.role) << i;
    EXPECT_EQ(got.role_detail, want.role_detail) << i;
    EXPECT_EQ(got.selected, want.selected) << i;
    EXPECT_EQ(got.modal, want.modal) << i;
    EXPECT_EQ(got.other_states, want.other_states) << i;
    EXPECT_EQ(got.expanded, want.expanded) << i;
    EXPECT_EQ(got.other_optional_states, want.other_optional_states) << i;
    EXPECT_FALSE(got.disabled) << i;
    EXPECT_FALSE(got.focused) << i;
  }
}

// Every node tells the tree afresh how to take it in. Random nodes with and without kinds of
// their own, variants, texts, tracks and names, changing from frame to frame and built in place
// or through a paint callback, arrive with what each was given and nothing a node before it had.
TEST(NodeBuilder, NodesArriveWithWhatTheyWereGivenAndNothingElse) {
  struct Shape {
    unsigned kind = 0;     // plain, a table cell, a custom kind
    unsigned variant = 0;  // none, static text, owned
    unsigned text = 0;     // none, owned, a view
    unsigned tracks = 0;   // none, borrowed, owned
    bool named = false;    // by a view
    bool nest = false;
  };
  const layout::GridTracks tracks{{layout::Size::fixed(40), layout::Size::fraction(1)}, {}};
  const style::WidgetKind custom = style::WidgetKind::custom(style::StyleName::owned("gauge"));
  std::vector<std::string> texts, names;
  for (std::size_t i = 0; i < 240; ++i) {
    texts.push_back(std::string(1 + i % 37, static_cast<char>('a' + i % 26)));
    names.push_back("name " + std::to_string(i));
  }
  std::mt19937 rng(34);
  std::vector<Shape> shapes(texts.size());
  auto build = [&](Ui& root, bool with_callback) {
    std::vector<Ui> open{root};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const Shape& sh = shapes[i];
      NodeBuilder b = node(open.back(), i + 1);
      if (sh.kind == 1) b = std::move(b).kind(style::WidgetKind::TableCell);
      if (sh.kind == 2) b = std::move(b).kind(custom);
      if (sh.variant == 1) b = std::move(b).variant(style::Variant("odd"));
      if (sh.variant == 2) b = std::move(b).variant(style::Variant::owned("mine"));
      if (sh.text == 1) b.text_ = texts[i];
      if (sh.text == 2) b = std::move(b).text(texts[i]);
      if (sh.tracks == 1) b = std::move(b).tracks(tracks);
      if (sh.tracks == 2) b.grid_tracks = tracks;
      if (sh.named) b.name_view_ = names[i];
      if (with_callback) b = std::move(b).paint([](UiCanvas&, Rect, const Response&) {});
      if (sh.nest && open.size() < 5) {
        open.push_back(std::move(b).begin().second);
      } else {
        std::move(b).show();
        if (open.size() > 1 && i % 3 == 0) open.pop_back();
      }
    }
  };
  Screen plain, in_place;
  for (int ms : {0, 16, 32, 48}) {
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    for (Shape& sh : shapes) sh = {pick(3), pick(3), pick(3), pick(3), pick(2) == 0, pick(4) == 0};
    plain.frame(ms, [&](Ui& ui) { build(ui, true); });
    in_place.frame(ms, [&](Ui& ui) { build(ui, false); });
    for (Screen* screen : {&plain, &in_place}) {
      for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& sh = shapes[i];
        const frame::Node& n = screen->node(i + 1);
        const style::WidgetKind kinds[] = {style::WidgetKind::Plain, style::WidgetKind::TableCell,
                                           custom};
        ASSERT_EQ(n.kind, kinds[sh.kind]) << ms << " " << i;
        const char* variants[] = {"", "odd", "mine"};
        ASSERT_EQ(n.variant.has_value(), sh.variant != 0) << ms << " " << i;
        if (n.variant) {
          EXPECT_EQ(n.variant->name.view(), variants[sh.variant]) << ms << " " << i;
        }
        ASSERT_EQ(n.grid_tracks != nullptr, sh.tracks != 0) << ms << " " << i;
        if (n.grid_tracks) {
          EXPECT_EQ(n.grid_tracks->columns, tracks.columns) << ms << " " << i;
        }
        if (sh.named) {
          EXPECT_EQ(n.access->name, names[i]) << ms << " " << i;
        } else {
          EXPECT_FALSE(n.access->name) << ms << " " << i;
        }
        if (screen == &plain) {
          EXPECT_TRUE(std::holds_alternative<frame::content::Drawing>(n.content)) << i;
        } else if (sh.text == 0) {
          EXPECT_TRUE(std::holds_alternative<frame::content::None>(n.content)) << ms << " " << i;
        } else {
          const auto* text = std::get_if<frame::content::Text>(&n.content);
          ASSERT_TRUE(text) << ms << " " << i;
          EXPECT_EQ(text->text, texts[i]) << ms << " " << i;
        }
      }
    }
  }
}

TEST(NodeBuilder, DrawingsAndSensingNodesRebuildWhenTheirRectangleChanges) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 30, 20)},
                     {2, Rect::from_xywh(0, 40, 50, 20)},
                     {3, Rect::from_xywh(0, 80, 50, 20)}};
  std::vector<Rect> drawn_into;
  bool sense = false;
  auto build = [&](Ui& ui) {
    node(ui, 1).show_painted([&](UiCanvas&, Rect r, const Response&) { drawn_into.push_back(r); });
    node(ui, 2, sense ? clicks() : Senses{}).show();
    node(ui, 3).show();
  };
  EXPECT_EQ(s.frame(0, build).passes, 2) << "a first drawing has no size yet";
  EXPECT_EQ(drawn_into, (std::vector<Rect>{Rect{}, Rect{{0, 0}, {30, 20}}}));

  s.layout->rects[1] = Rect::from_xywh(100, 100, 30, 20);  // moved, same size
  s.layout->rects[2] = Rect::from_xywh(5, 40, 50, 20);
  EXPECT_EQ(s.frame(10, build).passes, 1);

  sense = true;
  s.frame(20, build);
  s.layout->rects[2] = Rect::from_xywh(9, 40, 50, 20);
  EXPECT_EQ(s.frame(30, build).passes, 2) << "a sensing node must stay in place";
}

TEST(NodeBuilder, CommitRespectsTheLayerOfItsParent) {
  Screen s;
  s.frame(0, [&](Ui& ui) {
    auto [r, popup] = node(ui, 1).layer(3).begin();
    node(popup, 2).show();
  });
  EXPECT_EQ(s.node(1).layer, 3);
  EXPECT_EQ(s.node(2).layer, 3);
}

TEST(NodeBuilder, APaintCallbackMayLayOutTextThroughTheContext) {
  Screen s;
  float width = 0;
  s.frame(0, [&](Ui& ui) {
    node(ui, 1).show_painted([&](UiCanvas& c, Rect, const Response&) {
      width = c.context.with_text([&](tovu_text::TextContext& text) {
        return text.layout("Play", c.text_style, {}).width();
      });
    });
  });
  EXPECT_GT(width, 0);
}

// A painted node records into the list its place drew into last pass: once warm, building it
// allocates nothing and it draws what the first pass drew.
TEST(NodeBuilder, APaintedNodeRecordsIntoItsPlacesPreviousList) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}};
  std::optional<std::size_t> allocations;
  bool count = false;
  auto build = [&](Ui& ui) {
    node(ui, 2).show();
    NodeBuilder b = node(ui, 1).paint([](UiCanvas& c, Rect area, const Response&) {
      for (int i = 0; i < 9; ++i) {
        c.canvas.fill(
            tovu_gfx::Paint::solid({0.1f * static_cast<float>(i), 0, 0, 1}),
            tovu_gfx::Shape{Rect::from_xywh(0, 4.0f * static_cast<float>(i), area.width(), 3)});
      }
    });
    if (!count) {
      std::move(b).show();
      return;
    }
    test_support::AllocationCounter counter;
    std::move(b).show();
    allocations = counter.count();
  };
  s.frame(0, build);
  const tovu_gfx::DisplayList first = std::get<frame::content::Drawing>(s.node(1).content).list;
  for (int frame = 1; frame < 4; ++frame) s.frame(frame * 10, build);
  count = true;
  s.frame(40, build);
  ASSERT_TRUE(allocations);
  EXPECT_EQ(*allocations, 0u);
  const tovu_gfx::DisplayList& warm = std::get<frame::content::Drawing>(s.node(1).content).list;
  ASSERT_EQ(warm.commands.size(), first.commands.size());
  EXPECT_EQ(warm.scale, first.scale);
  for (std::size_t i = 0; i < first.commands.size(); ++i) {
    EXPECT_TRUE(warm.commands[i] == first.commands[i]) << i;
  }
}

TEST(NodeBuilder, NodesThatResolveAlikeShareALookAndAMovingOneTakesACopy) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}, {2, Rect::from_xywh(0, 40, 100, 40)}};
  auto build = [&](Ui& ui) {
    for (std::uint64_t id : {1, 2, 3}) {
      node(ui, id, clicks()).kind(style::WidgetKind::Button).show();
    }
  };
  s.frame(0, build);
  s.frame(10, build);
  const style::ResolvedStyle at_rest = *s.node(3).style;
  EXPECT_EQ(&*s.node(1).style, &*s.node(2).style);
  EXPECT_EQ(&*s.node(2).style, &*s.node(3).style);

  // The first button fades towards its hover look, then back once the pointer leaves: it
  // resolves like the others again, but shows its own blend while they keep resting.
  s.event(input::PointerMoved{{5, 5}}, 20);
  s.frame(20, build);
  s.frame(60, build);
  s.event(input::PointerMoved{{500, 500}}, 70);
  s.frame(70, build);
  ASSERT_TRUE(s.node(1).style->transition);
  EXPECT_NE(s.node(1).style->background, at_rest.background);
  EXPECT_NE(&*s.node(1).style, &*s.node(2).style);
  EXPECT_EQ(&*s.node(2).style, &*s.node(3).style);
  EXPECT_TRUE(*s.node(2).style == at_rest);
}

TEST(NodeBuilder, StyleChangesAndEntrancesMoveAndAskForFrames) {
  Screen s;
  s.layout->rects = {{1, Rect::from_xywh(0, 0, 100, 40)}};
  style::Transition fade;
  fade.duration = milliseconds(100);
  auto build = [&](Ui& ui) {
    node(ui, 1, clicks())
        .style([&](style::Style st) {
          st.with_opacity(1).with_transition(fade).on_hover(
              [](style::Style h) { return std::move(h.with_opacity(0)); });
          return st;
        })
        .show();
  };
  s.frame(0, build);
  s.frame(10, build);
  s.event(input::PointerMoved{{5, 5}}, 95);
  s.frame(100, build);
  FrameOutput out = s.frame(150, build);
  EXPECT_NEAR(s.node(1).style->opacity, 0.5f, 1e-5);
  EXPECT_TRUE(out.redraw_now);
  out = s.frame(250, build);
  EXPECT_EQ(s.node(1).style->opacity, 0);
  EXPECT_FALSE(out.redraw_now);

  // An entrance runs from its first frame.
  style::Presence rise;
  rise.duration = milliseconds(100);
  rise.opacity = 0;
  out = s.frame(300, [&](Ui& ui) {
    node(ui, 2).style([&](style::Style st) { return std::move(st.with_enter(rise)); }).show();
  });
  ASSERT_TRUE(s.node(2).enter);
  EXPECT_EQ(s.node(2).enter->weight, 1);
  EXPECT_TRUE(out.redraw_now);
}

// A node that loses its transition drops its motion, so a transition it gets later starts at
// its first look. The drop is skipped only for a node seen at its place without motion with
// nothing added to memory since: here a node with the same id added one at another place.
TEST(NodeBuilder, ANodeThatLostItsTransitionStartsAfresh) {
  Screen s;
  style::Transition fade;
  fade.duration = milliseconds(100);
  auto build = [&](std::optional<float> opacity, bool twin) {
    return [=](Ui& ui) {
      for (bool moving : {false, true}) {
        if (moving && !twin) continue;
        node(ui, 1)
            .style([&](style::Style st) {
              if (moving || opacity) st.with_opacity(opacity.value_or(1)).with_transition(fade);
              return st;
            })
            .show();
      }
    };
  };
  s.frame(0, build(std::nullopt, false));
  s.frame(16, build(std::nullopt, false));
  s.frame(32, build(std::nullopt, true));
  s.frame(48, build(std::nullopt, false));
  const FrameOutput out = s.frame(64, build(0.0f, false));
  EXPECT_EQ(s.node(1).style->opacity, 0);
  EXPECT_FALSE(out.redraw_now);
}

// A shared key is the key of the style it was last asked with for the same inputs, and is made
// again whenever the inputs change: asked at random, it always reads as a fresh key.
TEST(SharedKey, AnswersAsAFreshKeyForTheInputsGiven) {
  std::vector<style::Style> styles(5);
  styles[1].width = layout::Size::fixed(4);
  styles[2].width = layout::Size::fixed(4);
  styles[2].justify = style::Justify::Center;
  styles[3].color(tovu_core::color::Color{1, 0, 0, 1});
  styles[4].shadow(tovu_gfx::BoxShadow{});  // no key
  std::mt19937 rng(5);
  SharedKey shared;
  for (int i = 0; i < 400; ++i) {
    const std::size_t pick = rng() % styles.size();
    // Inputs in either word tell the styles apart.
    const bool low = rng() % 2 == 0;
    const style::StyleKey* got = shared.of(styles[pick], low ? pick : 0, low ? 0 : pick << 40);
    style::StyleKey fresh;
    const bool has = fresh.make_unless_empty(styles[pick]);
    ASSERT_EQ(got != nullptr, has) << i;
    if (got) {
      EXPECT_TRUE(*got == fresh) << i;
    }
  }
}

using NodeBuilderDeathTest = ::testing::Test;
TEST_F(NodeBuilderDeathTest, CommittingOutsideAPassStops) {
  Screen s;
  Ui root = Ui::root(s.ctx);
  EXPECT_DEATH(node(root, 1).show(),
               "a node needs a pass in progress, build inside Context::run or between begin_pass "
               "and end_pass");
}

TEST_F(NodeBuilderDeathTest, BuildingInsideTheMemoryClosureStops) {
  Screen s;
  EXPECT_DEATH(
      s.frame(0, [&](Ui& ui) { ui.memory<int>(Id{1}, [&](int&) { node(ui, 2).show(); }); }),
      "used inside the closure given to Ui::memory");
}

}  // namespace
}  // namespace tovu_ui::ui
