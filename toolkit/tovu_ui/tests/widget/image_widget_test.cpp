/*
 * Checks how images, icons and canvases are sized, described for accessibility and painted.
 * Painting is tested in two ways: directly on a canvas whose command list is then read, and
 * through widgets whose recorded drawing is read back from the retained node. The widget tests
 * build a scene until it settles, keep the responses, and use their ids to find each rectangle and
 * node. Expected numbers are worked out by hand in the case tables, so a change in fitting or
 * scaling rules has to be carried into them.
 */
#include "tovu_ui/widget/image_widget.h"

#include <gtest/gtest.h>

#include <vector>

#include "tovu_gfx/display/image_pattern.h"
#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/icon_widget.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT
using tovu_core::geom::RoundedRect;
using tovu_core::geom::Transform;
namespace cmd = tovu_gfx::cmd;

tovu_gfx::Image picture(std::uint32_t w, std::uint32_t h) {
  // Four bytes per pixel. Widening w first makes the whole product std::size_t, so it does not
  // wrap in 32 bits.
  return tovu_gfx::Image::from_rgba8(w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200));
}

// Keeps the fill commands in drawing order and drops all others, so a count of these says nothing
// about other kinds of command.
std::vector<cmd::Fill> fills(const std::vector<tovu_gfx::DrawCmd>& list) {
  std::vector<cmd::Fill> out;
  for (const auto& c : list) {
    if (const auto* f = std::get_if<cmd::Fill>(&c)) out.push_back(*f);
  }
  return out;
}

TEST(ImagePaint, FitsAndRoundsAsTheWorkedNumbersSay) {
  struct Case {
    const char* what;
    Vec2 image;
    Vec2 node;
    ImageFit fit;
    float radius;
    Rect destination;
    Rect source;         // in image pixels
    float drawn_radius;  // -1: a plain rectangle
  };
  // Cover takes the larger scale, max(50/200, 50/100) = 0.5, so 100 x 100 image pixels show,
  // starting at x = (200 - 100) / 2 = 50. Contain takes the smaller, 0.25, which gives 50 x 25
  // placed at y = (50 - 25) / 2 = 12.5. A radius is limited to half the shorter side: 10 on a 12
  // px wide node becomes 6, while 3 stays.
  const Case cases[] = {
      {"cover",
       {200, 100},
       {50, 50},
       ImageFit::Cover,
       0,
       Rect::from_xywh(0, 0, 50, 50),
       Rect::from_xywh(50, 0, 100, 100),
       -1},
      {"contain",
       {200, 100},
       {50, 50},
       ImageFit::Contain,
       0,
       Rect::from_xywh(0, 12.5f, 50, 25),
       Rect::from_xywh(0, 0, 200, 100),
       -1},
      {"stretch",
       {200, 100},
       {50, 50},
       ImageFit::Stretch,
       0,
       Rect::from_xywh(0, 0, 50, 50),
       Rect::from_xywh(0, 0, 200, 100),
       -1},
      {"radius 10 on 12 x 40",
       {12, 40},
       {12, 40},
       ImageFit::Stretch,
       10,
       Rect::from_xywh(0, 0, 12, 40),
       Rect::from_xywh(0, 0, 12, 40),
       6},
      {"a small radius stays",
       {12, 40},
       {12, 40},
       ImageFit::Stretch,
       3,
       Rect::from_xywh(0, 0, 12, 40),
       Rect::from_xywh(0, 0, 12, 40),
       3},
  };
  for (const Case& c : cases) {
    tovu_gfx::Canvas canvas(1);
    tovu_gfx::Image image =
        picture(static_cast<std::uint32_t>(c.image.x), static_cast<std::uint32_t>(c.image.y));
    paint_image(canvas, image, c.node, c.radius, c.fit);
    std::vector<cmd::Fill> drawn = fills(canvas.commands());
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    // The shape's type is checked as well as its numbers: std::get throws when the fill holds the
    // other kind, so a rounded rectangle with radius 0 would not pass for a plain one.
    if (c.drawn_radius < 0) {
      EXPECT_EQ(std::get<Rect>(drawn[0].shape), c.destination) << c.what;
    } else {
      EXPECT_EQ(std::get<RoundedRect>(drawn[0].shape),
                RoundedRect::make(c.destination, c.drawn_radius))
          << c.what;
    }
    // The paint has to map exactly the expected source area onto the destination; the shape alone
    // would not show a wrong crop.
    EXPECT_EQ(drawn[0].paint, tovu_gfx::Paint::image(
                                  tovu_gfx::ImagePattern::fit_rect(image, c.source, c.destination)))
        << c.what;
  }
  // Nothing to draw: an image without pixels, or a node without area.
  for (auto [image, node] :
       {std::pair{Vec2{0, 0}, Vec2{50, 50}}, std::pair{Vec2{200, 100}, Vec2{0, 50}}}) {
    tovu_gfx::Canvas canvas(1);
    paint_image(canvas,
                picture(static_cast<std::uint32_t>(image.x), static_cast<std::uint32_t>(image.y)),
                node, 0, ImageFit::Contain);
    // Counts commands of every kind, so not even an empty fill may be recorded.
    EXPECT_EQ(canvas.len(), 0u);
  }
}

// With no size given, the node takes the image's pixel size; with a width alone, the height
// follows from the ratio, 50 / (200 / 100) = 25.
TEST(ImageWidget, SizedFromItsPixelsOrItsAspectRatio) {
  WidgetScreen s;
  Response natural, one_side, empty, named;
  s.settle(0, [&](Ui& ui) {
    natural = ui.image(picture(20, 10)).commit(ui);
    one_side =
        ui.image(picture(200, 100)).width(layout::Size::fixed(50)).fit(ImageFit::Cover).commit(ui);
    empty = ui.image(picture(0, 0)).width(layout::Size::fixed(50)).commit(ui);
    named = ui.image(picture(4, 4)).name("Cover art").tooltip("Art").commit(ui);
  });
  EXPECT_EQ(s.rect(natural.id)->size(), (Vec2{20, 10}));
  EXPECT_EQ(s.rect(one_side.id)->size(), (Vec2{50, 25})) << "height from the aspect ratio 2";
  // Zero by zero pixels give no usable ratio, so the style must carry none.
  EXPECT_EQ(s.node(empty.id.value).style->aspect_ratio, std::nullopt);

  const auto& drawing = std::get<frame::content::Drawing>(s.node(one_side.id.value).content);
  std::vector<cmd::Fill> drawn = fills(drawing.list.commands);
  ASSERT_EQ(drawn.size(), 1u);
  // The drawing is recorded in the node's own coordinates, starting at 0, 0 wherever the node lies
  // in the window. The node has the image's ratio, so Cover fills it exactly.
  EXPECT_EQ(std::get<Rect>(drawn[0].shape), Rect::from_xywh(0, 0, 50, 25));
  EXPECT_TRUE(
      std::get<frame::content::Drawing>(s.node(empty.id.value).content).list.commands.empty());

  const frame::Node& n = s.node(named.id.value);
  EXPECT_EQ(n.kind.builtin(), style::WidgetKind::Image);
  EXPECT_EQ(n.access->role, access::AccessRole::Image);
  EXPECT_EQ(n.access->name, "Cover art");
  EXPECT_TRUE(n.senses.hover) << "a tooltip makes it sense hovering";
  // An image without a name gets no accessibility role, and without a tooltip it does not sense
  // hovering.
  EXPECT_EQ(s.node(natural.id.value).access->role, access::AccessRole::None);
  EXPECT_FALSE(s.node(natural.id.value).senses.hover);
}

// A 2:1 path that fills its view box. Without a stroke width the icon is filled; with one it is
// outlined, the width being in view-box units.
Icon wide_icon(std::optional<float> stroke) {
  return {stroke, tovu_gfx::Path::rect(Rect::from_xywh(0, 0, 48, 24)),
          Rect::from_xywh(0, 0, 48, 24)};
}

// The size sets both sides of the node, so even a 2:1 icon gets a square of 16 x 16. A style given
// after it replaces only what it names: the width becomes 30 and the height stays 16.
TEST(IconWidget, SizesNamesAndTheWorkedPaintNumbers) {
  WidgetScreen s;
  Response sized, overridden, named;
  s.settle(0, [&](Ui& ui) {
    sized = ui.icon(wide_icon(std::nullopt)).size(16).commit(ui);
    overridden = ui.icon(wide_icon(std::nullopt))
                     .size(16)
                     .style([](style::Style st) { return st.with_width(layout::Size::fixed(30)); })
                     .commit(ui);
    named = ui.icon(wide_icon(1.5f)).name("Settings").commit(ui);
  });
  EXPECT_EQ(s.rect(sized.id)->size(), (Vec2{16, 16}));
  EXPECT_EQ(s.rect(overridden.id)->size(), (Vec2{30, 16}));
  EXPECT_EQ(s.node(sized.id.value).kind.builtin(), style::WidgetKind::Icon);
  EXPECT_EQ(s.node(sized.id.value).access->role, access::AccessRole::None);
  EXPECT_EQ(s.node(named.id.value).access->role, access::AccessRole::Image);
  EXPECT_TRUE(std::holds_alternative<frame::content::Icon>(s.node(named.id.value).content));

  // A 2:1 view box in a 48 px square: scaled to the width, centred across the height; 1.5
  // view-box units of a 24-unit box drawn at 48 px make a 3 px stroke.
  struct Case {
    const char* what;
    Icon icon;
    Rect into;
    Rect bounds;
    float stroke;
  };
  const Case cases[] = {
      {"wide in a square", wide_icon(std::nullopt), Rect::from_xywh(0, 0, 48, 48),
       Rect::from_xywh(0, 12, 48, 24), 0},
      {"stroke",
       {1.5f, tovu_gfx::Path::rect(Rect::from_xywh(0, 0, 24, 24)), Rect::from_xywh(0, 0, 24, 24)},
       Rect::from_xywh(0, 0, 48, 48),
       Rect::from_xywh(0, 0, 48, 48),
       3},
  };
  for (const Case& c : cases) {
    tovu_gfx::Canvas canvas(1);
    c.icon.paint(canvas, c.into, tovu_gfx::Paint::solid({1, 1, 1, 1}));
    ASSERT_EQ(canvas.len(), 1u) << c.what;
    // In the table a stroke of 0 stands for a filled icon, and it decides which kind of command is
    // expected.
    if (c.stroke == 0) {
      const auto& f = std::get<cmd::Fill>(canvas.commands()[0]);
      // These are the bounds of the path after scaling and centring, so they test the placement
      // itself.
      EXPECT_EQ(std::get<tovu_gfx::Path>(f.shape).bounds(), c.bounds) << c.what;
    } else {
      const auto& st = std::get<cmd::Stroke>(canvas.commands()[0]);
      // The bounds are those of the path, without the width of the stroke: 0 to 48, although a 3
      // px line reaches past them.
      EXPECT_EQ(std::get<tovu_gfx::Path>(st.shape).bounds(), c.bounds) << c.what;
      EXPECT_EQ(st.style.width, c.stroke) << c.what;
    }
  }
}

TEST(CanvasWidget, HandsOutItsNodeForTheCallerToPaint) {
  WidgetScreen s;
  Response r;
  Id site{};
  s.settle(0, [&](Ui& ui) {
    Senses click;
    click.click = click.hover = true;
    // One location is taken and passed to both calls. Letting each call take its own would give
    // two places in the source, and the ids compared below would differ.
    const auto here = std::source_location::current();
    site = ui.scope_child_id(here);
    r = ui.canvas(here)
            .name("Sign-in code")
            .senses(click)
            .style([](style::Style st) {
              return st.with_width(layout::Size::fixed(40)).with_height(layout::Size::fixed(40));
            })
            .node()
            .show_painted([](ui::UiCanvas& c, Rect area, const Response&) {
              c.canvas.fill(tovu_gfx::Paint::solid({0, 0, 0, 1}), tovu_gfx::Shape{area});
            });
  });
  EXPECT_EQ(r.id, site);
  const frame::Node& n = s.node(r.id.value);
  EXPECT_EQ(n.kind.builtin(), style::WidgetKind::Canvas);
  EXPECT_EQ(n.access->role, access::AccessRole::Canvas);
  EXPECT_EQ(n.access->name, "Sign-in code");
  EXPECT_TRUE(n.senses.click);
  const auto& drawing = std::get<frame::content::Drawing>(n.content);
  // The area handed to the painter starts at 0, 0 and has the size set in the style. at(0) throws
  // if nothing was filled, so a missing drawing fails the test too.
  EXPECT_EQ(std::get<Rect>(fills(drawing.list.commands).at(0).shape),
            Rect::from_xywh(0, 0, 40, 40));
}

}  // namespace
}  // namespace tovu_ui::widget
