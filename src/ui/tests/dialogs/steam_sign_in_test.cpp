/*
 * Checks the decisions behind the Steam sign-in dialog without opening it: the prompt wording, the
 * trimming of a QR code, and its size and place on the canvas. The drawing tests build a code with
 * rows_of(), take its side from code_side() and read back the commands draw_code() left on a
 * canvas. They use a square of 232 pixels, the size the geometry cases also work with, so the
 * numbers can be compared between tests.
 */
#include "ui/dialogs/steam_sign_in.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tovu_gfx/display/canvas.h"

namespace orvik::ui::dialogs::steam_sign_in {
namespace {

using tovu_core::geom::Rect;

// Rows written as text: '#' dark, anything else light.
QrRows rows_of(const std::vector<std::string>& text) {
  // Rows keep the length of their text and an empty string gives an empty row, so a case can pass
  // uneven rows on purpose.
  QrRows rows;
  for (const auto& line : text) {
    auto& row = rows.emplace_back();
    for (char c : line) row.push_back(c == '#');
  }
  return rows;
}

TEST(SteamSignIn, PromptTexts) {
  struct Case {
    Prompt prompt;
    std::string text;
  };
  const Case cases[] = {
      {{Prompt::Password{"gamer"}}, "Steam signed you out. Enter the password for gamer."},
      {{Prompt::Password{}}, "Enter your Steam password."},
      {{Prompt::Code{{depot::CodeSource::MobileApp{}}, false}},
       "Enter the Steam Guard code from the Steam app."},
      {{Prompt::Code{{depot::CodeSource::Email{}}, true}},
       "Enter the Steam Guard code Steam emailed you."},
      {{Prompt::Code{{depot::CodeSource::EmailTo{"g***@example.com"}}, false}},
       "Enter the Steam Guard code Steam emailed to g***@example.com."},
  };
  for (const Case& c : cases) EXPECT_EQ(prompt_text(c.prompt), c.text);
}

TEST(SteamSignIn, TrimDropsBlankBorderRowsAndColumns) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> expected;
  };
  // In the first case the dark modules span columns 3 to 5, so three columns go in front, the
  // width becomes 3, and the short row "...#" is filled up with light modules to "#..".
  const Case cases[] = {
      {"blank first and last rows, three light columns in front",
       {"........", "...#.#..", "....##", "...#", "......"},
       {"#.#", ".##", "#.."}},
      {"short rows are light past their end", {"#", "..#", "#.#"}, {"#..", "..#", "#.#"}},
      {"all light trims to nothing", {"....", "..", ""}, {}},
      {"no rows", {}, {}},
      // Dropping it would shift every row below and spoil the code.
      {"a blank row inside the code stays", {"...", "#..", "...", "..#", "..."},
       {"#..", "...", "..#"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimmed(rows_of(c.rows)), rows_of(c.expected)) << c.what;
  }
}

TEST(SteamSignIn, CodeGeometryOnTheCanvas) {
  struct Case {
    const char* what;
    std::uint32_t rows;
    std::uint32_t columns;
    std::uint32_t side;
    float module;
    float offset;
  };
  // The side is the larger dimension plus two light modules at either end. For 21 rows that is 25;
  // 232 / 25 gives modules of 9 pixels and leaves 7 over, and half of that, rounded down to 3, is
  // the offset. An empty code gets the side of a single module, 5.
  const Case cases[] = {
      {"all light", 0, 0, 5, 46, 1},
      {"25 rows", 25, 25, 29, 8, 0},
      {"21 rows", 21, 21, 25, 9, 3},
      // Rows still arriving: the widest row sets the side, so the code stays on the canvas.
      {"wider than tall", 3, 25, 29, 8, 0},
  };
  for (const Case& c : cases) {
    const QrRows code(c.rows, std::vector<bool>(c.columns, true));
    const std::uint32_t side = code_side(code);
    EXPECT_EQ(side, c.side) << c.what;
    EXPECT_EQ(module_grid(232, side), (ModuleGrid{c.module, c.offset})) << c.what;
  }
  // Five modules of one pixel do not fit in three, so the offset turns negative: (3 - 5) / 2 = -1.
  EXPECT_EQ(module_grid(3, 5), (ModuleGrid{1, -1})) << "at least one pixel per module";
}

TEST(SteamSignIn, DrawsWhiteThenOneBlackSquarePerDarkModule) {
  tovu_gfx::Canvas canvas(1);
  // The first dark module starts at 2 + 2 * 38 = 78 pixels, the next one module further on, at
  // 116.
  const QrRows code = rows_of({"#.", ".#"});
  draw_code(canvas, Rect::from_xywh(0, 0, 232, 232), code, code_side(code));
  const auto& cmds = canvas.commands();
  ASSERT_EQ(cmds.size(), 3u);
  std::vector<Rect> rects;
  std::vector<tovu_core::color::Color> colors;
  for (const auto& cmd : cmds) {
    const auto* fill = std::get_if<tovu_gfx::cmd::Fill>(&cmd);
    ASSERT_NE(fill, nullptr);
    rects.push_back(std::get<Rect>(fill->shape));
    colors.push_back(std::get<tovu_core::color::Color>(fill->paint.source));
  }
  // n = 6, m = 38, o = 2: the dark modules sit two modules in.
  EXPECT_EQ(rects, (std::vector<Rect>{Rect::from_xywh(0, 0, 232, 232),
                                      Rect::from_xywh(78, 78, 38, 38),
                                      Rect::from_xywh(116, 116, 38, 38)}));
  // The order counts as much as the colours: white painted later would cover the code.
  EXPECT_EQ(colors, (std::vector<tovu_core::color::Color>{
                        tovu_core::color::WHITE, tovu_core::color::BLACK,
                        tovu_core::color::BLACK}));
}

// One row of 25 columns has a side of 29 and modules of 8 pixels, so the last one ends at 27 * 8 =
// 216. A side taken from the row count would be 5, and its 46-pixel modules would run far past
// 232.
TEST(SteamSignIn, WideCodeStaysInsideTheCanvas) {
  tovu_gfx::Canvas canvas(1);
  const QrRows code = rows_of({"#########################"});
  draw_code(canvas, Rect::from_xywh(0, 0, 232, 232), code, code_side(code));
  for (const auto& cmd : canvas.commands()) {
    const Rect r = std::get<Rect>(std::get<tovu_gfx::cmd::Fill>(cmd).shape);
    EXPECT_LE(r.max.x, 232);
    EXPECT_LE(r.max.y, 232);
  }
}

}  // namespace
}  // namespace orvik::ui::dialogs::steam_sign_in
