/*
 * Checks labels, headings and the texts made for options. Line limits are read from the finished
 * text layout, other properties from the retained nodes, and hovering from the response of a frame
 * built after a pointer move. Build closures run several times, so they clear or overwrite the
 * responses they keep, and those read afterwards belong to the latest build. The option texts are
 * plain string functions and need no screen.
 */
#include "tovu_ui/widget/label.h"

#include <gtest/gtest.h>

#include "tovu_ui/tests/widget/widget_screen.h"
#include "tovu_ui/widget/heading.h"
#include "tovu_ui/widget/option_label.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;  // NOLINT

// Long enough to need more than two lines at 160 px, so that each limit really cuts it.
constexpr const char* kLong =
    "Geometry versions, mods and saves all live in their own folders so that nothing is lost "
    "when one of them changes or is removed again";

// Labels laid out 160 px wide; `make` sets each one up.
struct Case {
  const char* what;
  const char* text;
  // Takes and returns the label by value, because the limit setters are called on an rvalue and
  // hand the builder on.
  std::function<Label(Label)> make;
  std::size_t lines;  // 0: more than two
  bool cut;
  bool wrap;
};

TEST(Label, LineLimitsEndInAnEllipsisOnlyWhenTextWasCut) {
  // The two wrap columns differ for a reason: truncate() turns wrapping off even when the text is
  // short, while max_lines() leaves it on. After truncate() a later max_lines(2) does not bring
  // wrapping back, so one cut line remains.
  const Case cases[] = {
      {"truncate", kLong, [](Label l) { return std::move(l).truncate(); }, 1, true, false},
      {"two lines", kLong, [](Label l) { return std::move(l).max_lines(2); }, 2, true, true},
      {"truncate, short", "Hi", [](Label l) { return std::move(l).truncate(); }, 1, false, false},
      {"two lines, short", "Hi", [](Label l) { return std::move(l).max_lines(2); }, 1, false, true},
      {"two lines after truncate", kLong,
       [](Label l) { return std::move(l).truncate().max_lines(2); }, 1, true, false},
      // A limit of 0 is the layout's "no limit": every line shows.
      {"no limit", kLong, [](Label l) { return std::move(l).max_lines(0); }, 0, false, true},
  };
  for (const Case& c : cases) {
    WidgetScreen s;
    Id id{};
    s.settle(0, [&](Ui& ui) {
      auto [r, column] =
          ui.node()
              .style([](style::Style st) { return st.with_width(layout::Size::fixed(160)); })
              .begin();
      // Committed into the column, not the outer Ui, so the 160 px width applies to the label.
      id = c.make(column.label(c.text)).commit(column).id;
    });
    const tovu_text::layout::TextLayout* layout = s.text_layout(id);
    ASSERT_TRUE(layout) << c.what;
    if (c.lines == 0) {
      EXPECT_GT(layout->lines().size(), 2u) << c.what;
    } else {
      EXPECT_EQ(layout->lines().size(), c.lines) << c.what;
    }
    EXPECT_EQ(layout->truncated(), c.cut) << c.what;
    EXPECT_EQ(std::get<frame::content::Text>(s.node(id.value).content).wrap, c.wrap) << c.what;
  }
}

TEST(Label, NodesOfLabelsAndHeadings) {
  WidgetScreen s;
  std::vector<Response> r;
  auto build = [&](Ui& ui) {
    // Without this, each further build would append three responses and the indexes below would
    // keep pointing at the first build.
    r.clear();
    r.push_back(ui.label("Plain").font_size(20).muted().commit(ui));
    r.push_back(ui.label("Helpful").tooltip("").commit(ui));
    r.push_back(ui.heading("Title").level(2).commit(ui));
  };
  s.settle(0, build);
  // The rectangle comes from the settled layout; hovering shows up only in the response of the
  // frame built after the event.
  s.event(input::PointerMoved{r[0].rect->center()}, 30);
  s.frame(40, build);
  EXPECT_FALSE(r[0].hovered) << "no tooltip, no hover";
  s.event(input::PointerMoved{r[1].rect->center()}, 50);
  s.frame(60, build);
  EXPECT_TRUE(r[1].hovered);

  const frame::Node& plain = s.node(r[0].id.value);
  EXPECT_EQ(plain.kind.builtin(), style::WidgetKind::Label);
  EXPECT_EQ(plain.style->font_size, 20);
  EXPECT_EQ(plain.variant, style::Variant("muted"));
  EXPECT_EQ(plain.access->description, std::nullopt);
  // An empty tooltip text is still a tooltip.
  EXPECT_EQ(s.node(r[1].id.value).access->description, "");

  const frame::Node& title = s.node(r[2].id.value);
  EXPECT_EQ(title.kind.builtin(), style::WidgetKind::Heading);
  EXPECT_EQ(title.access->role, access::AccessRole::Heading);
  // The heading level travels as the detail of the accessibility role.
  EXPECT_EQ(title.access->role_detail, 2);
  EXPECT_EQ(title.access->name, "Title");
  EXPECT_TRUE(std::get<frame::content::Text>(title.content).wrap);
}

// A tooltip read from text the caller keeps hovers and describes its label exactly as a copied
// one does, and a moved label carries it along.
TEST(Label, KeptTooltipTextActsAsACopiedOne) {
  WidgetScreen s;
  // Declared outside the build closure, because the kept tooltip refers to this text and does not
  // own a copy; it has to outlive the frames.
  const std::string text = "A tooltip longer than a short string holds";
  std::vector<Response> r;
  auto build = [&](Ui& ui) {
    r.clear();
    r.push_back(ui.label("Copied").tooltip(text).commit(ui));
    // The label is moved twice before it is committed, so the reference to the text has to survive
    // each move.
    Label moved = ui.label("Kept").tooltip_kept(text);
    Label kept = std::move(moved);
    r.push_back(std::move(kept).commit(ui));
  };
  s.settle(0, build);
  for (int i = 0; i < 2; ++i) {
    // The second round runs 100 ms after the first: events at 50 and 150, frames at 60 and 160.
    s.event(input::PointerMoved{r[i].rect->center()}, 50 + 100 * i);
    s.frame(60 + 100 * i, build);
    EXPECT_TRUE(r[i].hovered) << i;
    const frame::Node& n = s.node(r[i].id.value);
    EXPECT_EQ(n.access->description, text) << i;
    EXPECT_EQ(n.senses, s.node(r[0].id.value).senses) << i;
  }
}

enum class Sort { Name, Updated };
// debug_label picks this overload up through its argument's type, so it has to stay in the same
// namespace as the enum.
std::string debug_text(Sort s) {
  return s == Sort::Name ? "Name" : "Updated";
}

TEST(OptionLabel, DebugTextsWithoutTheirQuotes) {
  EXPECT_EQ(debug_label(true), "true");
  EXPECT_EQ(debug_label(false), "false");
  EXPECT_EQ(debug_label(Sort::Updated), "Updated");
  EXPECT_EQ(debug_label(std::string("2.2074")), "2.2074");
  EXPECT_EQ(debug_label("say \"hi\""), "say \\\"hi\\\"") << "escapes are not undone";
  EXPECT_EQ(debug_label(42), "42");

  struct Strip {
    const char* in;
    const char* out;
  };
  // Quotes go only as a pair, one at each end. A lone quote character cannot be both, so it stays,
  // as does a quote on one side only; two quotes leave an empty text, and escaped quotes inside
  // are untouched.
  const Strip strips[] = {
      {"\"", "\""},   {"", ""},       {"\"\"", ""}, {"\"a\\\"b\"", "a\\\"b"},
      {"\"x", "\"x"}, {"x\"", "x\""},
  };
  for (const Strip& c : strips) EXPECT_EQ(strip_debug_quotes(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tovu_ui::widget
