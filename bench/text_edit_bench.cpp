// A keystroke in a 100 KB text field: the frame's repair, the typed letter and the shown text.
// The floor is what any editor of a flat string pays: one insert and one pass over the bytes.
#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_report.h"
#include "tovu_text/text_context.h"
#include "tovu_ui/text_edit/display_text.h"
#include "tovu_ui/text_edit/editor.h"

int main() {
  namespace te = tovu_ui::text_edit;
  std::string base;
  const std::string line =
      "The quick brown fox jumps over the lazy dog, caf\xc3\xa9 na\xc3\xafve.\n";
  while (base.size() < 100 * 1024) base += line;
  const std::size_t middle = base.size() / 2 - base.size() / 2 % line.size();

  // Typing reads no layout; the field's real one would be the frame's.
  tovu_text::TextContext ctx = tovu_text::TextContext::create();
  const tovu_text::layout::TextLayout layout = ctx.layout("", {}, {});

  std::string text = base;
  te::EditState state;
  state.repair(text, false);
  state.selection = te::Selection::caret(middle);
  te::Duration now{};
  std::uint64_t sink = 0;
  std::size_t n = 0;
  const char* const letters = "abcdefghijklmnopqrstuvwxyz ";
  auto ours = [&] {
    now += std::chrono::milliseconds(10);
    state.repair(text, false);
    te::editor::apply(text, state, layout, te::edit_command::InsertText{{letters[n++ % 27]}}, now);
    const te::DisplayText shown = te::DisplayText::create(text, state);
    sink += shown.shown().size();
  };

  std::string plain = base;
  std::size_t at = middle;
  auto reference = [&] {
    plain.insert(at++, 1, letters[n++ % 27]);
    std::uint64_t sum = 0;
    for (const char c : plain) sum += static_cast<unsigned char>(c);
    sink += sum;
  };

  const double t_ours = bench::seconds_per_call(ours) * 1e9;
  const double t_ref = bench::seconds_per_call(reference) * 1e9;
  bench::report("keystroke in a 100 KB field", t_ours, t_ref, "ns");
  fmt::print("(field now {} bytes; {})\n", text.size(), sink % 10);
}
