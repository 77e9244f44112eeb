// One keystroke into a multi-line text field holding 10,000 characters of mixed text: a whole
// frame (input, the field's editing work, layout) against the floor of laying the same text out
// once with the text engine. Both sides change the text every time, so no layout is reused.
#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_report.h"
#include "common/utf8.h"
#include "tovu_ui/context.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/text_input.h"

namespace {

using tovu_core::geom::Rect;
using tovu_ui::Duration;
using tovu_ui::Id;

constexpr Id kField{0xF1E1D};

// Latin with accents, Greek, Cyrillic, Hebrew, Arabic, digits and emoji, in lines of prose.
const char* const kPieces[] = {"Geometry Dash 2.2 ",
                               "caf\u00e9 na\u00efve r\u00e9sum\u00e9 ",
                               "\u03b3\u03b5\u03c9\u03bc\u03b5\u03c4\u03c1\u03af\u03b1 ",
                               "\u0433\u0435\u043e\u043c\u0435\u0442\u0440\u0438\u044f ",
                               "\u05d2\u05d0\u05d5\u05de\u05d8\u05e8\u05d9\u05d4 ",
                               "\u0647\u0646\u062f\u0633\u0629 ",
                               "level 12345 ",
                               "\U0001F3AE\U0001F680 ",
                               "the quick brown fox ",
                               "jumps over the lazy dog.\n"};

std::string mixed_text(std::size_t chars) {
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; n < chars; ++i) {
    const std::string_view piece = kPieces[i % std::size(kPieces)];
    for (std::size_t b = 0; b < piece.size() && n < chars;) {
      const std::size_t len = common::utf8::decode(piece, b).length;
      out.append(piece.substr(b, len));
      b += len;
      ++n;
    }
  }
  return out;
}

}  // namespace

int main() {
  const std::string base = mixed_text(10000);
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(tovu_ui::style::Theme::dark());
  std::string text = base;
  Duration now{};
  auto frame = [&](bool focus) {
    now += std::chrono::milliseconds(16);
    for (;;) {
      tovu_ui::ui::Ui root =
          ctx.begin_pass(tovu_ui::FrameInput{now, Rect::from_xywh(0, 0, 800, 600), 1, {}});
      if (focus) root.request_focus(kField);
      root.text_input(text).with_id(kField).multiline().rows(20).show();
      if (ctx.end_pass()) return;
    }
  };
  frame(false);
  frame(true);
  frame(false);

  const char* const letters = "abcdefghijklmnopqrstuvwxyz ";
  std::size_t n = 0;
  const double ours = bench::seconds_per_call([&] {
                        ctx.event(tovu_core::input::Text{{letters[n++ % 27]}}, now);
                        frame(false);
                      }) *
                      1e6;

  // The floor: the same text, style and width, laid out once per call.
  const auto laid = ctx.shared().borrow()->retained->previous_text(kField);
  tovu_text::layout::LayoutOptions options;
  options.width = laid->content_box.width();
  std::string plain = base;
  std::uint64_t sink = 0;
  const double floor = bench::seconds_per_call([&] {
                         plain.push_back(letters[n++ % 27]);
                         sink += ctx.with_text([&](tovu_text::TextContext& t) {
                           return t.layout(plain, laid->style, options).lines().size();
                         });
                       }) *
                       1e6;

  bench::report("keystroke frame in a 10,000-character multi-line field", ours, floor, "us");
  fmt::print("(field now {} bytes; goal ratio >= 0.3; {})\n", text.size(), sink % 10);
}
