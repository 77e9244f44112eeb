// The mod sheet parses its about text on every frame it is shown: `blocks` and `inline_` over a
// 50 KB description, each against only splitting that text into lines (the floor: no parser
// can do less than look at every line); and `inline_` over a line of brackets that never close.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_report.h"
#include "ui/markdown.h"

namespace {

// A long description as mod authors write them: headings, paragraphs with marks and links,
// lists, quotes, code and rules, repeated with varying numbers.
std::string about_text(std::size_t bytes) {
  std::string out;
  for (int part = 1; out.size() < bytes; ++part) {
    const std::string n = std::to_string(part);
    out += "# Section " + n + "\n\n";
    out += "This mod **changes** how the editor works. See [the guide](https://example.org/" + n +
           ") and `settings.json` for details, or ![badge](badge" + n +
           ".png) the *quick* start.\n"
           "It keeps snake_case names and <b>simple</b> tags out of the way,\n"
           "and wraps long lines into one paragraph.\n\n";
    out +=
        "## Features\n\n- Faster __loading__ of levels\n- A new `practice` mode\n"
        "  that continues on the next line\n" +
        n + ". Numbered step with [a link](x)\n\n";
    out += "> Note: back up your save first.\n\n";
    out += "```cpp\n  int level = " + n + ";\n  load(level);\n```\n\n---\n\n";
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

template <class Ours, class Reference>
void compare(std::string_view name, Ours&& ours, Reference&& reference) {
  const bench::BestTimes best = bench::best_of_rounds(ours, reference);
  bench::report(name, best.ours * 1e6, best.reference * 1e6, "us");
}

}  // namespace

int main() {
  const std::string text = about_text(50 * 1024);
  std::size_t sink = 0;
  auto lines = [&] { sink += split_lines(text).size(); };
  compare(
      "markdown blocks 50 KB vs split into lines",
      [&] { sink += orvik::ui::markdown::blocks(text).size(); }, lines);
  compare(
      "markdown inline 50 KB vs split into lines",
      [&] { sink += orvik::ui::markdown::inline_(text).size(); }, lines);
  // Brackets and angle brackets that never close: each must not search the rest again.
  std::string unclosed;
  while (unclosed.size() < 50 * 1024) unclosed += "[a](b <c d ![e] words\n";
  compare(
      "markdown inline 50 KB unclosed vs split into lines",
      [&] { sink += orvik::ui::markdown::inline_(unclosed).size(); },
      [&] { sink += split_lines(unclosed).size(); });
  if (sink == 0) std::printf("nothing parsed\n");
}
