/*
 * Checks the Markdown parser as plain data and then the labels the viewer builds from it. For the
 * parser, a table pairs source texts with one-line descriptions of the expected blocks, and two
 * helper functions are also called directly. For the viewer, a text is shown in a tovu_ui Context
 * and the text nodes of the retained tree are read back for their order, fonts, colours and
 * wrapping.
 */
#include "ui/markdown.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/overloaded.h"
#include "tovu_ui/context.h"
#include "ui/theme.h"

namespace orvik::ui::markdown {
namespace {

// A block in one line: "h2 text", "p text", "li marker|text", "q text", "code text", "hr".
std::string describe(const Block& b) {
  // There is no catch-all case, so a new kind of block stops this from compiling until it has a
  // description.
  return std::visit(
      common::Overloaded{
          [](const Block::Heading& h) { return fmt::format("h{} {}", h.level, h.text); },
          [](const Block::Paragraph& p) { return "p " + p.text; },
          [](const Block::ListItem& l) { return fmt::format("li {}|{}", l.marker, l.text); },
          [](const Block::Quote& q) { return "q " + q.text; },
          [](const Block::Code& c) { return "code " + c.text; },
          [](const Block::Rule&) { return std::string("hr"); },
      },
      b.value);
}

// No blocks and one block with empty text stay distinct: "**" gives an empty list, while an empty
// fence gives the single entry "code ".
std::vector<std::string> parsed(std::string_view text) {
  std::vector<std::string> out;
  for (const Block& b : blocks(text)) out.push_back(describe(b));
  return out;
}

struct Case {
  const char* text;
  std::vector<std::string> blocks;
};

// What a line means depends on the lines before it. "---" alone is a rule, but after "one" it
// joins the paragraph, whereas a heading, quote, item or fence ends one. An item goes on only over
// lines indented by spaces: "  more" joins it, while "more" and a tab before "more" start a
// paragraph.
const std::vector<Case> kCases = {
    // Headings: one to six "#" and a space.
    {"# Title", {"h1 Title"}},
    {"## Two\n### Three\n###### Six", {"h2 Two", "h3 Three", "h6 Six"}},
    {"####### x", {"p ####### x"}},
    {"#tag", {"p #tag"}},
    {"#", {"p #"}},
    {"   # Indented", {"h1 Indented"}},
    {"## **Bold** title", {"h2 Bold title"}},
    {"#  two spaces", {"h1  two spaces"}},
    // List items: the marker as written, numbers never recomputed.
    {"- a\n* a\n+ a", {"li •|a", "li •|a", "li •|a"}},
    {"12. x", {"li 12.|x"}},
    {"007. x", {"li 007.|x"}},
    {"12.x", {"p 12.x"}},
    {"1)", {"p 1)"}},
    {"-a", {"p -a"}},
    {"- item\n  more", {"li •|item more"}},
    {"- item\nmore", {"li •|item", "p more"}},
    {"- item\n\tmore", {"li •|item", "p more"}},
    {"- a\n  # b\n  > c", {"li •|a # b > c"}},
    {"- a\n  - b", {"li •|a", "li •|b"}},
    {"- a\n\n  b", {"li •|a", "p b"}},
    // Paragraphs: consecutive lines joined by single spaces.
    {"one\ntwo\nthree", {"p one two three"}},
    {"one\n\ntwo", {"p one", "p two"}},
    {"one\n---", {"p one ---"}},
    {"text\n# head\n> quote\n- item\n```\ncode",
     {"p text", "h1 head", "q quote", "li •|item", "code code"}},
    {"**", {}},
    {"**  x**", {"p   x"}},
    // Quotes: one line each, never joined or nested.
    {"> quoted\n> again", {"q quoted", "q again"}},
    {">   spaced  ", {"q spaced"}},
    {">> deeper", {"q > deeper"}},
    // Fenced code keeps its lines untrimmed; the rest of the opening line is ignored.
    {"```cpp\n  int x;\n\n    y\n```\nafter", {"code   int x;\n\n    y", "p after"}},
    {"text\n```\n  open\n# not a heading", {"p text", "code   open\n# not a heading"}},
    {"```\n```", {"code "}},
    {"  ```  \n a \n  ```x", {"code  a "}},
    // Rules: three or more of "*", "-", "_", mixed or not.
    {"---", {"hr"}},
    {"***\n___\n-_-", {"hr", "hr", "hr"}},
    {"--", {"p --"}},
    // Line ends and white space.
    {"", {}},
    {"\n \n\t\n", {}},
    {"a\r\nb\r\n\r\nc\r\n", {"p a b", "p c"}},
    {"```\r\n  x\r\n```\r\n", {"code   x"}},
    {"a\n\u00A0\u3000\nb", {"p a", "p b"}},
    // Inline markup.
    {"[docs](target)", {"p docs"}},
    {"see [the **docs**](x) now", {"p see the **docs** now"}},
    {"![logo](x.png) text", {"p  text"}},
    {"[a](b", {"p [a](b"}},
    {"[a] b", {"p [a] b"}},
    {"**Note:** use this", {"p Note: use this"}},
    {"`code` and ``more``", {"p code and more"}},
    {"2*3", {"p 23"}},
    {"__bold__ and snake_case and _word_", {"p bold and snake_case and _word_"}},
    {"<b>x</b><br/>", {"p x"}},
    {"a < b > c", {"p a < b > c"}},
    {"<a href=x>y</a>", {"p <a href=x>y"}},
    {"mail <me@example.org> <>", {"p mail <me@example.org> "}},
    {"wow! [", {"p wow! ["}},
    {"ünï ![x](y)cödé", {"p ünï cödé"}},
};

TEST(MarkdownBlocks, EdgeCases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(parsed(c.text), c.blocks) << "text: " << c.text;
  }
}

TEST(MarkdownParts, LinkEndAndListItem) {
  // The result is the index just past the closing bracket: "[a](b)" is 6 bytes long.
  EXPECT_EQ(link_end("[a](b) c"), 6u);
  // No opening "[" is needed, so the caller has to have found it already. The "](" must stand
  // together, which is why the space in "[a] (b)" below gives nothing.
  EXPECT_EQ(link_end("x ](y)"), 6u);
  EXPECT_EQ(link_end("[a](b"), std::nullopt);
  EXPECT_EQ(link_end("[a] (b)"), std::nullopt);
  EXPECT_EQ(list_item("+ x"), (ListItemStart{"\u2022", "x"}));
  EXPECT_EQ(list_item("10. ten"), (ListItemStart{"10.", "ten"}));
  // The space belongs to the marker: with it an item may be empty, without it "-" and "10." are no
  // items.
  EXPECT_EQ(list_item("- "), (ListItemStart{"\u2022", ""}));
  EXPECT_EQ(list_item("-"), std::nullopt);
  EXPECT_EQ(list_item("10."), std::nullopt);
  EXPECT_EQ(list_item("a. b"), std::nullopt);
}

// [SECTION] what the viewer shows

struct Shown {
  std::string text;
  // Points into the tree the context retains, so it is good only while that context lives and
  // builds no further frame.
  const tovu_ui::frame::Node* node;
};

std::vector<Shown> show(tovu_ui::Context& ctx, std::string_view text) {
  const tovu_ui::FrameInput input{
      std::chrono::milliseconds(0), tovu_core::geom::Rect::from_xywh(0, 0, 500, 800), 1, {}};
  // Builds the text again until end_pass accepts the pass, because the tree is read only after a
  // finished frame.
  for (;;) {
    tovu_ui::ui::Ui root = ctx.begin_pass(input);
    show_markdown(root, text);
    if (ctx.end_pass()) break;
  }
  std::vector<Shown> out;
  for (const tovu_ui::frame::Node& n : ctx.shared().borrow()->retained->tree.nodes) {
    // Containers hold no text and are skipped, so positions in the result count labels only.
    if (auto* t = std::get_if<tovu_ui::frame::content::Text>(&n.content)) {
      out.push_back({t->text, &n});
    }
  }
  return out;
}

TEST(ShowMarkdown, EachBlockAsLabels) {
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(theme::orvik_theme());
  const std::vector<Shown> shown =
      show(ctx,
           "# One\n\n## Two\n\n#### Four\n\nSame\n\nSame\n\n- item\n\n> quote\n\n"
           "```\nlet x\n```");
  std::vector<std::string> texts;
  for (const Shown& s : shown) texts.push_back(s.text);
  // Has to stop the test on a mismatch, as the checks below go by position: 0 to 2 are headings, 3
  // and 4 the equal paragraphs, 5 the bullet, 6 its text, 7 the quote and 8 the code.
  ASSERT_EQ(texts, (std::vector<std::string>{"One", "Two", "Four", "Same", "Same", "\u2022", "item",
                                             "quote", "let x"}));
  auto look = [&](std::size_t i) { return *shown[i].node->style; };
  EXPECT_EQ(look(0).font_size, 17);
  EXPECT_EQ(look(1).font_size, 15);
  EXPECT_EQ(look(2).font_size, 14);
  EXPECT_EQ(look(0).font_weight, 600);
  EXPECT_EQ(look(3).text_paint, tovu_gfx::Paint::solid(theme::palette::kText));
  // Equal paragraphs are told apart by their block's scope.
  EXPECT_NE(shown[3].node->id, shown[4].node->id);
  EXPECT_EQ(look(5).text_paint, tovu_gfx::Paint::solid(theme::palette::kTextMuted));
  // Only one of the four sides has a border, which makes the quote's bar: 2 wide, with a padding
  // of 10 on that same side.
  EXPECT_EQ(look(7).border.widths, (std::array<float, 4>{0, 0, 0, 2}));
  EXPECT_EQ(look(7).padding, (std::array<float, 4>{0, 0, 0, 10}));
  EXPECT_EQ(look(8).font_size, 12);
  EXPECT_EQ(look(8).font_family,
            tovu_text::collection::FontFamily(tovu_text::collection::GenericFamily::Monospace));
  // Code keeps its lines as written however narrow the view is, while ordinary text such as the
  // quote wraps.
  EXPECT_FALSE(std::get<tovu_ui::frame::content::Text>(shown[8].node->content).wrap);
  EXPECT_TRUE(std::get<tovu_ui::frame::content::Text>(shown[7].node->content).wrap);
}

}  // namespace
}  // namespace orvik::ui::markdown
