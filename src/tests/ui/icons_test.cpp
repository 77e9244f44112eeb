/*
 * Tests icon drawing from the recorded commands up to whole UI frames. The first tests call draw
 * on a Canvas and read its commands back, either as text on a 20-unit grid or as exact bits, and
 * one renders them to pixels for a golden image. The later ones run frames through a tovu_ui
 * Context, where a pass is repeated until end_pass hands out a frame. Frame order matters there,
 * because painting uses the rectangle laid out in the frame before. An Outlines object carries
 * kept outlines between draws, so the tests choose on purpose whether to share one or start empty.
 */
#include "build_paths.h"
#include "ui/icons.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../../../toolkit/tovu_gfx/tests/golden.h"
#include "support/focus_rings.h"
#include "support/window_harness.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/container.h"
#include "ui/theme.h"

namespace orvik::ui::icons {
namespace {

namespace fs = std::filesystem;
using tovu_core::color::Color;
using tovu_gfx::DrawCmd;
using tovu_gfx::Vec2;

// The golden image draws kAll[col] in column col and counts nine columns, so a change of order or
// length here has to go together with that loop and its stored image.
constexpr Icon kAll[] = {Icon::Star,     Icon::StarFilled, Icon::More,
                         Icon::Pin,      Icon::PinFilled,  Icon::Minimize,
                         Icon::Maximize, Icon::Restore,    Icon::Close};

// A number to four decimals without trailing zeros: "11.8809", "3.5", "10".
std::string num(float v) {
  // Fixed four decimals give a finite number a point in its text, which stops the loop below at
  // the latest: "10.0000" becomes "10." and then "10", with the zero before the point kept.
  std::string s = fmt::format("{:.4f}", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative rest from the mapping, say -0.00001, prints as "-0.0000" and is trimmed to
  // "-0"; it has to match an expected "0".
  return s == "-0" ? "0" : s;
}

// One recorded command with its coordinates mapped back onto the 20-unit grid from an icon
// drawn at (x, y) with the given side. The stroke width is left to the caller.
struct Grid {
  // The icon's top left corner in canvas units and the length of one grid unit, side / 20, which
  // must not be zero. With side 40 at x = -5 the unit is 2, so a recorded x of 15 maps to (15 + 5)
  // / 2 = 10.
  float x, y, unit;

  std::string point(Vec2 p) const { return num((p.x - x) / unit) + "," + num((p.y - y) / unit); }

  // Kinds of shape that no icon should record still give a plain phrase, so a wrong shape shows up
  // as a readable difference between two strings instead of stopping the test with an exception.
  std::string shape(const tovu_gfx::Shape& s) const {
    if (auto* e = std::get_if<tovu_gfx::Ellipse>(&s)) {
      return "circle " + point(e->center) + " r" + num(e->radii.x / unit) + "," +
             num(e->radii.y / unit);
    }
    if (auto* r = std::get_if<tovu_core::geom::RoundedRect>(&s)) {
      return "rounded " + point(r->rect.min) + " " + point(r->rect.max) + " r" +
             num(r->radii[0] / unit) + "," + num(r->radii[1] / unit) + "," +
             num(r->radii[2] / unit) + "," + num(r->radii[3] / unit);
    }
    if (auto* p = std::get_if<tovu_gfx::Path>(&s)) {
      std::string out;
      // Verbs and points are separate lists. Move and Line take one point each and Close takes
      // none, so this index moves on its own and not with the verb loop.
      std::size_t at = 0;
      for (tovu_gfx::PathVerb v : p->verbs()) {
        switch (v) {
          case tovu_gfx::PathVerb::Move:
            out += (out.empty() ? "M" : " M") + point(p->points()[at++]);
            break;
          case tovu_gfx::PathVerb::Line:
            out += " " + point(p->points()[at++]);
            break;
          case tovu_gfx::PathVerb::Close:
            out += " Z";
            break;
          default:
            // A curve verb uses more than one point, which would put the index out of step, so the
            // whole path is given up here.
            return "a curve";
        }
      }
      return out;
    }
    return "a rectangle";
  }

  std::string command(const DrawCmd& c) const {
    if (auto* f = std::get_if<tovu_gfx::cmd::Fill>(&c)) return "fill " + shape(f->shape);
    if (auto* s = std::get_if<tovu_gfx::cmd::Stroke>(&c)) return "stroke " + shape(s->shape);
    return "another command";
  }
};

// Ten corners of a five-pointed star around (10, 10.5), alternating between 7.5 and 3.2 units from
// that centre: the top one is 10.5 - 7.5 = 3, the lowest inner one 10.5 + 3.2 = 13.7.
constexpr const char* kStar =
    "M10,3 11.8809,7.9111 17.1329,8.1824 13.0434,11.4889 14.4084,16.5676 10,13.7 "
    "5.5916,16.5676 6.9566,11.4889 2.8671,8.1824 8.1191,7.9111 Z";
// Holds the outline without a verb, since Pin strokes it and PinFilled fills it. The needle below
// is stroked in both and so carries its verb.
constexpr const char* kPinHead = "M7,3.5 13,3.5 12,8.5 14.5,11.5 5.5,11.5 8,8.5 Z";
constexpr const char* kNeedle = "stroke M10,11.5 10,17";

// The lists are in recording order, because the test compares them element by element: the pin's
// head has to come before its needle.
std::vector<std::string> expected_commands(Icon icon) {
  switch (icon) {
    case Icon::Star:
      return {fmt::format("stroke {}", kStar)};
    case Icon::StarFilled:
      return {fmt::format("fill {}", kStar)};
    case Icon::More:
      return {"fill circle 5,10 r1.5,1.5", "fill circle 10,10 r1.5,1.5",
              "fill circle 15,10 r1.5,1.5"};
    case Icon::Pin:
      return {fmt::format("stroke {}", kPinHead), kNeedle};
    case Icon::PinFilled:
      return {fmt::format("fill {}", kPinHead), kNeedle};
    case Icon::Minimize:
      return {"stroke M5,10 15,10"};
    case Icon::Maximize:
      return {"stroke rounded 5,5 15,15 r1,1,1,1"};
    case Icon::Restore:
      return {"stroke rounded 5,7 13,15 r1,1,1,1", "stroke M7,7 7,5 15,5 15,13 13,13"};
    case Icon::Close:
      return {"stroke M5.5,5.5 14.5,14.5", "stroke M14.5,5.5 5.5,14.5"};
  }
  // Reached only for a value outside the enumerators above. With no default in the switch,
  // compilers can warn when a new icon has no case.
  return {};
}

TEST(IconDraw, RecordsEachPartOnTheGridAtAnySide) {
  const Color colour{0.25f, 0.5f, 0.75f, 1};
  struct Placement {
    // The widths fit 0.08 of the side: 40 gives 3.2 and 20 gives 1.6, while 10 would give 0.8 and
    // is held at the minimum.
    float side, x, y, width;
  };
  // The stroke never gets thinner than 1.6 pixels.
  constexpr Placement kPlacements[] = {{20, 0, 0, 1.6f}, {10, 3, 7, 1.6f}, {40, -5, 12.5f, 3.2f}};
  // Shared by the three placements, so an outline wrongly reused from another corner or side would
  // come back with wrong grid coordinates.
  Outlines kept;
  for (const Placement& at : kPlacements) {
    for (Icon icon : kAll) {
      SCOPED_TRACE(fmt::format("icon {} at side {}", static_cast<int>(icon), at.side));
      tovu_gfx::Canvas canvas(1);
      draw(icon, kept, canvas, colour, at.x, at.y, at.side);
      const Grid grid{at.x, at.y, at.side / 20};
      std::vector<std::string> got;
      for (const DrawCmd& c : canvas.commands()) {
        got.push_back(grid.command(c));
        if (auto* f = std::get_if<tovu_gfx::cmd::Fill>(&c)) {
          EXPECT_EQ(f->paint, tovu_gfx::Paint::solid(colour));
        } else if (auto* s = std::get_if<tovu_gfx::cmd::Stroke>(&c)) {
          EXPECT_EQ(s->paint, tovu_gfx::Paint::solid(colour));
          EXPECT_FLOAT_EQ(s->style.width, at.width);
          EXPECT_EQ(s->style.miter_limit, 4);
          EXPECT_EQ(s->style.cap, tovu_gfx::LineCap::Round);
          EXPECT_EQ(s->style.join, tovu_gfx::LineJoin::Round);
          EXPECT_FALSE(s->style.dash);
        }
      }
      EXPECT_EQ(got, expected_commands(icon));
    }
  }
}

// A side of 0 shrinks the square to a point, and its radii must then be real zeros: a NaN from
// dividing by the side would fail, as NaN equals nothing. Grid can't be used here, since its unit
// would be 0 too.
TEST(IconDraw, NoSideGivesSquareCorners) {
  tovu_gfx::Canvas canvas(1);
  Outlines kept;
  draw(Icon::Maximize, kept, canvas, Color{1, 1, 1, 1}, 4, 4, 0);
  ASSERT_EQ(canvas.commands().size(), 1u);
  const auto& stroke = std::get<tovu_gfx::cmd::Stroke>(canvas.commands()[0]);
  const auto& square = std::get<tovu_core::geom::RoundedRect>(stroke.shape);
  EXPECT_EQ(square.radii, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(stroke.style.width, 1.6f);
}

// Outlines are kept between draws: each placement drawn again, among many others that push
// kept outlines out, records what a first draw with nothing kept records.
TEST(IconDraw, KeptOutlinesMatchFreshOnesAtRandomPlacements) {
  struct Placement {
    Icon icon;
    float x, y, side;
  };
  // The fixed seed repeats the same placements and draw order on each run with the same standard
  // library, so the placement and draw numbers in a failure can be followed up.
  std::mt19937 random(20261214);
  std::uniform_real_distribution<float> coordinate(-40, 40);
  std::uniform_real_distribution<float> side(0, 48);
  std::vector<Placement> placements;
  for (int i = 0; i < 90; ++i) {
    const Icon icon = kAll[random() % std::size(kAll)];
    // A third share a corner or a side with another, so keys differ in one field only.
    if (i % 3 == 2) {
      // The first index to get here is 2, when two placements already exist, so the modulo never
      // divides by zero. The copy keeps its corner, and about half the time its side as well,
      // which leaves the icon as the only possible difference.
      Placement p = placements[random() % placements.size()];
      p.icon = icon;
      if (random() % 2) p.side = side(random);
      placements.push_back(p);
    } else {
      placements.push_back({icon, coordinate(random), coordinate(random), side(random)});
    }
  }
  // These two corners compare equal as floats but differ in their bits. Whether kept outlines are
  // looked up by value or by bits, both must give what a fresh draw gives.
  placements.push_back({Icon::Close, 0.0f, 0, 18});
  placements.push_back({Icon::Close, -0.0f, 0, 18});

  // The outlines as bits, part by part: what a kept outline must reproduce exactly.
  auto record = [](Outlines& kept, const Placement& p) {
    tovu_gfx::Canvas canvas(1);
    draw(p.icon, kept, canvas, Color{0.9f, 0.2f, 0.1f, 1}, p.x, p.y, p.side);
    std::vector<std::uint32_t> bits;
    for (const DrawCmd& c : canvas.commands()) {
      const tovu_gfx::Shape* shape = nullptr;
      if (const auto* f = std::get_if<tovu_gfx::cmd::Fill>(&c)) shape = &f->shape;
      if (const auto* s = std::get_if<tovu_gfx::cmd::Stroke>(&c)) shape = &s->shape;
      // The command's index goes in first, so a filled and a stroked version of one outline don't
      // count as equal.
      bits.push_back(static_cast<std::uint32_t>(c.index()));
      if (!shape) continue;
      bits.push_back(static_cast<std::uint32_t>(shape->index()));
      // Only paths add their verbs and coordinates; circles and rounded rectangles are compared by
      // command and shape kind alone.
      if (const auto* path = std::get_if<tovu_gfx::Path>(shape)) {
        for (tovu_gfx::PathVerb v : path->verbs()) bits.push_back(static_cast<std::uint32_t>(v));
        for (Vec2 v : path->points()) {
          // Bits are stricter than comparing floats: 0 and -0 differ, and there is no tolerance
          // for an outline that was moved or scaled from a kept one with other rounding.
          bits.push_back(std::bit_cast<std::uint32_t>(v.x));
          bits.push_back(std::bit_cast<std::uint32_t>(v.y));
        }
      }
    }
    return bits;
  };
  std::vector<std::vector<std::uint32_t>> fresh;
  for (const Placement& p : placements) {
    // A new, empty Outlines for each placement makes these the reference that owes nothing to
    // earlier draws.
    Outlines none_yet;
    fresh.push_back(record(none_yet, p));
  }
  Outlines kept;
  // 3000 draws over 92 placements come to more than 30 each on average, in random order, so the
  // same outline is asked for again after varying numbers of others.
  for (int n = 0; n < 3000; ++n) {
    const std::size_t i = random() % placements.size();
    ASSERT_EQ(record(kept, placements[i]), fresh[i]) << "placement " << i << ", draw " << n;
  }
}

// [SECTION] the golden image of all nine

// g++ 12 warns falsely that the background fill's paint variant may be read uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(IconDraw, NineIconsAtTheScreensSizesMatchTheirGolden) {
  // One row per size, as the instance table, the title bar, icon buttons and a large view use.
  constexpr float kSizes[] = {12, 14, 18, 40};
  // The largest icon, 40 wide, keeps a margin of 4 on each side of its cell. The image comes out
  // at 432 by 192, and any change to these numbers needs a new golden.
  constexpr float kCell = 48;
  const std::uint32_t width = 9 * kCell;
  const std::uint32_t height = 4 * kCell;
  tovu_gfx::Canvas canvas(1);
  canvas.fill(tovu_gfx::Paint::solid(theme::palette::kBackground),
              tovu_core::geom::Rect::from_xywh(0, 0, width, height));
  Outlines kept;
  for (int row = 0; row < 4; ++row) {
    const float side = kSizes[row];
    for (int col = 0; col < 9; ++col) {
      // Off the pixel grid by a fraction, as centred icons usually are.
      draw(kAll[col], kept, canvas, theme::palette::kText, col * kCell + (kCell - side) / 2,
           row * kCell + (kCell - side) / 2, side);
    }
  }
  tovu_gfx::testing::Image image{width, height,
                                 std::vector<std::uint32_t>(std::size_t{width} * height)};
  tovu_gfx::renderer::CpuRenderer renderer;
  // The pixels land in image.pixels, which check_golden reads afterwards. The damage region covers
  // the full image because there is no earlier frame whose pixels could be kept.
  renderer.render_damage(
      std::move(canvas).finish(), tovu_gfx::PixmapMut::make(width, height, image.pixels),
      tovu_gfx::damage::DamageRegion::whole(
          {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}));

  EXPECT_EQ(tovu_gfx::testing::check_golden(fs::path(ORVIK_TEST_DATA) / "golden", "icons", image),
            "");
}
#pragma GCC diagnostic pop

// [SECTION] the icon button

TEST(IconButton, HoverShowsARoundedSquareBehindABrightIcon) {
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(theme::orvik_theme());
  tovu_ui::Response response;
  auto frame = [&](int ms) {
    const tovu_ui::FrameInput input{
        std::chrono::milliseconds(ms), tovu_core::geom::Rect::from_xywh(0, 0, 200, 100), 1, {}};
    // When end_pass gives no output, the pass has to be built again from begin_pass on. The
    // response is overwritten each time, so the one left at the end belongs to the pass that
    // produced the frame.
    for (;;) {
      tovu_ui::ui::Ui root = ctx.begin_pass(input);
      response = icon_button(root, Icon::Star, "Add to favorites");
      if (std::optional<tovu_ui::FrameOutput> out = ctx.end_pass()) return std::move(*out);
    }
  };
  // The painter gets the rectangle of the frame before.
  frame(0);
  tovu_ui::FrameOutput rest = frame(10);
  ASSERT_TRUE(response.rect);
  EXPECT_EQ(response.rect->width(), 36);
  EXPECT_EQ(response.rect->height(), 36);

  // Dropping other commands lets the checks below count from the back: the icon is last, and its
  // background comes right before it.
  auto painted = [](const tovu_ui::FrameOutput& out) {
    std::vector<DrawCmd> cmds;
    for (const DrawCmd& c : out.display_list.commands) {
      if (std::holds_alternative<tovu_gfx::cmd::Fill>(c) ||
          std::holds_alternative<tovu_gfx::cmd::Stroke>(c)) {
        cmds.push_back(c);
      }
    }
    return cmds;
  };
  // At rest: the muted icon alone, centred.
  std::vector<DrawCmd> quiet = painted(rest);
  ASSERT_FALSE(quiet.empty());
  const auto& star = std::get<tovu_gfx::cmd::Stroke>(quiet.back());
  EXPECT_EQ(star.paint, tovu_gfx::Paint::solid(theme::palette::kTextMuted));
  // The 18-pixel icon is centred in the 36-pixel button, so its corner is at (36 - 18) / 2 = 9 and
  // one grid unit is 18 / 20 = 0.9 pixels.
  EXPECT_EQ(Grid({9, 9, 18.0f / 20}).command(quiet.back()), fmt::format("stroke {}", kStar));

  const Vec2 inside = response.rect->center();
  ctx.event(tovu_core::input::PointerMoved{inside}, std::chrono::milliseconds(20));
  // This frame is run only to take in the pointer's move; the drawing and the response are read
  // from the next one.
  frame(20);
  std::vector<DrawCmd> lit = painted(frame(30));
  ASSERT_TRUE(response.hovered);
  // Without two commands the index size() - 2 below would wrap around, so this has to stop the
  // test.
  ASSERT_GE(lit.size(), 2u);
  const auto& back = std::get<tovu_gfx::cmd::Fill>(lit[lit.size() - 2]);
  EXPECT_EQ(back.paint, tovu_gfx::Paint::solid(theme::palette::kHover));
  EXPECT_EQ(std::get<tovu_core::geom::RoundedRect>(back.shape),
            tovu_core::geom::RoundedRect::make(tovu_core::geom::Rect::from_xywh(0, 0, 36, 36), 9));
  const auto& bright = std::get<tovu_gfx::cmd::Stroke>(lit.back());
  EXPECT_EQ(bright.paint, tovu_gfx::Paint::solid(theme::palette::kText));
  EXPECT_EQ(Grid({9, 9, 18.0f / 20}).command(lit.back()), fmt::format("stroke {}", kStar));
}

// Tab walks the window's focus through the details pane: the favourite star and More each show
// the buttons' ring while they hold the focus, and only then.
TEST(IconButton, TabFocusShowsTheButtonsRing) {
  testing::WindowHarness h;
  app::test::make_instance(h.env, "Mine", "2.2");
  h.frame();
  h.window().selected = "Mine";
  h.frame();
  h.frame();
  const std::vector<std::string> names{"Add to favorites", "More"};
  // Makes sure that the node called More is the 36-pixel icon button before the walk looks for it
  // by name.
  ASSERT_EQ(h.find("More")->rect.width(), 36);
  // Comparing whole lists also fixes the order: the star has to get its ring before More does.
  EXPECT_EQ(testing::tab_through_rings(h, names), names);
}

// [SECTION] drawn leaves

// One frame of leaves drawn by either route, with what each answered and what the frame kept
// of it: the drawing, and per node its kind, access record's role, name and flags, and rectangle.
struct DrawnFrame {
  tovu_gfx::DisplayList list;
  std::vector<std::string> answers;
  std::vector<std::string> nodes;
};

struct LeafSpec {
  float width, height;
  Icon icon;
  bool named;
};

// The context keeps pointer, focus and layout state from frame to frame, so each route needs a
// context of its own that sees the same events.
DrawnFrame drawn_frame(tovu_ui::Context& ctx, int ms, const std::vector<LeafSpec>& leaves,
                       bool in_place) {
  auto rect_text = [](const std::optional<tovu_core::geom::Rect>& r) {
    return r ? fmt::format("{} {} {} {}", r->min.x, r->min.y, r->max.x, r->max.y)
             : std::string("none");
  };
  const tovu_ui::FrameInput input{
      std::chrono::milliseconds(ms), tovu_core::geom::Rect::from_xywh(0, 0, 400, 300), 1, {}};
  DrawnFrame f;
  Outlines kept;
  for (;;) {
    // A repeated pass builds the leaves again; without this their answers would be listed twice.
    f.answers.clear();
    tovu_ui::ui::Ui root = ctx.begin_pass(input);
    root.row().show([&](tovu_ui::ui::Ui& row) {
      for (const LeafSpec& leaf : leaves) {
        tovu_ui::ui::NodeBuilder b = row.canvas().node();
        // Switched on so that the pointer can produce hovers, presses and clicks. Leaves that
        // sense nothing would agree whatever the two routes did.
        b.senses_.click = b.senses_.hover = b.senses_.focus = true;
        if (leaf.named) b.access_->name.emplace("leaf");
        b.style_->width = tovu_ui::layout::Size::fixed(leaf.width);
        b.style_->height = tovu_ui::layout::Size::fixed(leaf.height);
        // Both routes call this one function, so a difference in the drawing can only come from
        // how the leaf was shown. The fill turns the response into a command, red for pressed and
        // green for hovered, which exposes a route that hands its painter another response.
        auto record = [&](tovu_gfx::Canvas& canvas, tovu_core::geom::Rect area,
                          const tovu_ui::Response& r) {
          if (r.pressed || r.hovered) {
            canvas.fill(
                tovu_gfx::Paint::solid(r.pressed ? Color::rgb(1, 0, 0) : Color::rgb(0, 1, 0)),
                tovu_gfx::Shape{area});
          }
          // The side is half the width: a leaf 40 wide gets an icon of side 20 starting at x = 10.
          draw(leaf.icon, kept, canvas, Color::rgb(1, 1, 1), area.width() / 4,
               area.height() / 4, area.width() / 2);
        };
        tovu_ui::Response r =
            in_place
                ? show_drawn(std::move(b), record)
                : std::move(b).show_painted(
                      [&](tovu_ui::ui::UiCanvas& c, tovu_core::geom::Rect area,
                          const tovu_ui::Response& answer) { record(c.canvas, area, answer); });
        f.answers.push_back(fmt::format("{} {} {} {} {}", rect_text(r.rect), r.hovered, r.pressed,
                                        r.clicked, r.focused));
      }
    });
    if (std::optional<tovu_ui::FrameOutput> out = ctx.end_pass()) {
      f.list = std::move(out->display_list);
      break;
    }
  }
  // Runs after the frame is finished, when the retained tree is the one just built. The nodes are
  // turned into strings inside the callback, so nothing refers to the lent state later.
  ctx.shared().lend("test", [&](const tovu_ui::ContextState& s) {
    // Nodes and rectangles are parallel lists: index i means the same node in both.
    for (std::size_t i = 0; i < s.retained->tree.nodes.size(); ++i) {
      const tovu_ui::frame::Node& n = s.retained->tree.nodes[i];
      f.nodes.push_back(fmt::format("{} {} {} {} {} {}", static_cast<int>(n.access->role),
                                    n.access->name.value_or("-"), n.access->focused,
                                    n.access->actions.size(), n.focusable,
                                    rect_text(s.retained->rects.rects[i])));
    }
  });
  return f;
}

// Built in place, a drawn leaf records, answers and is kept as the painted leaf it replaces:
// random sizes and icons, the pointer moving, pressing and releasing over them frame by frame.
TEST(DrawnLeaf, BuiltInPlaceDrawsAndAnswersAsAPaintedLeaf) {
  std::mt19937 rng(20261215);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  for (int round = 0; round < 6; ++round) {
    std::vector<LeafSpec> leaves;
    for (int i = 0; i < 5; ++i) {
      // Heights end in a half, from 4.5 to 60.5, so that layout and drawing also meet edges
      // between pixels. Values in braces are evaluated left to right, which keeps the order of
      // random numbers fixed.
      leaves.push_back({std::round(uniform(4, 60)), std::round(uniform(4, 60)) + 0.5f,
                        kAll[rng() % std::size(kAll)], rng() % 2 == 0});
    }
    tovu_ui::Context painted = tovu_ui::Context::with_theme(theme::orvik_theme());
    tovu_ui::Context drawn = tovu_ui::Context::with_theme(theme::orvik_theme());
    for (int frame = 0; frame < 24; ++frame) {
      const int ms = 16 * frame;
      // Five leaves of at most 60 by 60.5 roughly fill this area, so some points hit a leaf and
      // others miss.
      const Vec2 at{uniform(0, 300), uniform(0, 70)};
      // Events fall halfway between two frames 16 ms apart. Frame 0 would get -8 ms, but it sends
      // no event.
      const auto when = std::chrono::milliseconds(ms - 8);
      for (tovu_ui::Context* ctx : {&painted, &drawn}) {
        // Four frames make one cycle of rest, move, press and release, and 24 frames make six.
        // Each event has a new point, so a press is often released elsewhere.
        switch (frame % 4) {
          case 1:
            ctx->event(tovu_core::input::PointerMoved{at}, when);
            break;
          case 2:
            ctx->event(
                tovu_core::input::PointerPressed{tovu_core::input::PointerButton::primary(), at},
                when);
            break;
          case 3:
            ctx->event(
                tovu_core::input::PointerReleased{tovu_core::input::PointerButton::primary(), at},
                when);
            break;
          default:
            break;
        }
      }
      const DrawnFrame a = drawn_frame(painted, ms, leaves, false);
      const DrawnFrame b = drawn_frame(drawn, ms, leaves, true);
      // Stops at the first difference, since both contexts carry state on and later frames would
      // differ as a result.
      ASSERT_EQ(a.answers, b.answers) << "round " << round << " frame " << frame;
      ASSERT_EQ(a.nodes, b.nodes) << "round " << round << " frame " << frame;
      // Compared inside ASSERT_TRUE, so a failure names the round and frame without printing two
      // full command lists.
      ASSERT_TRUE(a.list.commands == b.list.commands) << "round " << round << " frame " << frame;
      ASSERT_EQ(a.list.scale, b.list.scale);
    }
  }
}

}  // namespace
}  // namespace orvik::ui::icons
