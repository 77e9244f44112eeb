// One frame of a table of 6 text columns (one sized to its content) in a 720 px viewport,
// scrolled one wheel notch per frame: ours from the start of the pass to the display list,
// beside Dear ImGui's table with a list clipper over the same rows, headless, up to its draw
// data. The frame should cost the same at 10,000 rows as at 1,000.
#include <fmt/core.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_report.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/table.h"

namespace {

using namespace tovu_ui;
using widget::table::Column;
using widget::table::ColumnWidth;

// Draws the same scrolled table with two toolkits and times one frame of each. Both sides read one
// row-major list of cell strings and derive the scroll offset from their own frame counter, so
// each timed call moves on by a notch. Ours runs at two row counts to show how the cost grows, the
// reference at the larger one. The string lists must outlive both sides, which hold references to
// them.
constexpr float kRow = 24;
constexpr float kViewport = 720;
constexpr float kNotch = 40;
constexpr int kColumns = 6;

std::vector<std::string> cell_texts(std::size_t rows) {
  // One word per column, indexed by c, so kColumns must not exceed the length of this list.
  const char* words[] = {"Geometry", "2.206", "Vanilla", "modded", "yesterday", "1.2 GB"};
  std::vector<std::string> out;
  out.reserve(rows * kColumns);
  for (std::size_t r = 0; r < rows; ++r) {
    // Row-major order: the cell at row r, column c is at r * kColumns + c, so row 3, column 1 is
    // entry 19, "2.206 3". Both sides index it this way.
    for (int c = 0; c < kColumns; ++c) out.push_back(fmt::format("{} {}", words[c], r));
  }
  return out;
}

// Our side, with a context that lives across frames, so state kept in its memory carries over from
// one frame to the next.
struct Ours {
  Context ctx = Context::with_theme(style::Theme::dark());
  const std::vector<std::string>& texts;
  std::size_t rows;
  int frame = 0;

  Ours(const std::vector<std::string>& t) : texts(t), rows(t.size() / kColumns) {}

  void run() {
    ++frame;
    const float max = static_cast<float>(rows) * kRow - kViewport;
    // The offset wraps at the end of the table: 1,000 rows give a max of 23,280, reached and reset
    // to 0 at frame 582. The table must be taller than the viewport, more than 30 rows, for the
    // remainder to make sense.
    const float y = std::fmod(static_cast<float>(frame) * kNotch, max);
    // A frame may take several passes: it is repeated with the same time and offset until end_pass
    // returns true.
    for (;;) {
      {
        // The inner block ends this mutable borrow of the shared state before the pass begins.
        auto s = ctx.shared().borrow_mut();
        // This key starts from the Id{9} also given to the table below, so the two must be changed
        // together for the offset to reach its scroll state.
        s->memory.get_or_default<scroll::ScrollState>(Id::with(Id::with(Id{9}, "body"), "scroll"))
            .offset.y = y;
      }
      ui::Ui root = ctx.begin_pass(FrameInput{
          std::chrono::milliseconds(16 * frame), Rect::from_xywh(0, 0, 900, kViewport), 1, {}});
      widget::Table t(root, Id{9}, rows);
      for (int c = 0; c < kColumns; ++c) {
        const ColumnWidth w = c == 0 ? ColumnWidth::fit_content(40) : ColumnWidth::fill(1, 40);
        t = std::move(t).column_with(Column{fmt::format("Column {}", c), w, true, true});
      }
      t.selection_mode = widget::table::SelectionMode::Single;
      std::move(t).show([&](const ui::Ui& cell, std::uint64_t r, std::uint64_t c) {
        ui::NodeBuilder b = cell.node();
        // One line per cell, as with the unwrapped text on the reference side.
        b.wrap = false;
        std::move(b).kind(style::WidgetKind::Label).text(texts[r * kColumns + c]).show();
      });
      if (ctx.end_pass()) return;
    }
  }
};

// The ImGui side. It owns its context and destroys it at the end.
struct Reference {
  ImGuiContext* ctx;
  const std::vector<std::string>& texts;
  int rows;
  int frame = 0;

  explicit Reference(const std::vector<std::string>& t)
      : ctx(ImGui::CreateContext()), texts(t), rows(static_cast<int>(t.size() / kColumns)) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(900, kViewport);
    // Without a file name ImGui neither loads nor saves window settings, so no earlier run affects
    // this one.
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which must exist before the first NewFrame as
    // no renderer backend does it here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Reference() { ImGui::DestroyContext(ctx); }

  void run() {
    ImGui::SetCurrentContext(ctx);
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ++frame;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(900, kViewport));
    ImGui::Begin("table", nullptr, ImGuiWindowFlags_NoDecoration);
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable;
    if (ImGui::BeginTable("rows", kColumns, flags, ImVec2(0, kViewport))) {
      for (int c = 0; c < kColumns; ++c) {
        ImGui::TableSetupColumn(
            fmt::format("Column {}", c).c_str(),
            c == 0 ? ImGuiTableColumnFlags_WidthFixed : ImGuiTableColumnFlags_WidthStretch);
      }
      // Keeps the header row in view while scrolling; it has to be set before the first row is
      // submitted.
      ImGui::TableSetupScrollFreeze(0, 1);
      ImGui::TableHeadersRow();
      const float max = static_cast<float>(rows) * kRow - kViewport;
      // Called between BeginTable and EndTable, this scrolls the table's inner window, not the one
      // around it.
      ImGui::SetScrollY(std::fmod(static_cast<float>(frame) * kNotch, max));
      ImGuiListClipper clipper;
      // With the height given, the clipper need not measure a row first. It must match the height
      // passed to TableNextRow.
      clipper.Begin(rows, kRow);
      while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
          ImGui::TableNextRow(0, kRow);
          for (int c = 0; c < kColumns; ++c) {
            ImGui::TableSetColumnIndex(c);
            ImGui::TextUnformatted(texts[static_cast<std::size_t>(r * kColumns + c)].c_str());
          }
        }
      }
      ImGui::EndTable();
    }
    // End is called whatever Begin returned, whereas EndTable belongs inside the successful
    // BeginTable.
    ImGui::End();
    ImGui::Render();
    (void)ImGui::GetDrawData();
  }
};

}  // namespace

int main() {
  const std::vector<std::string> small = cell_texts(1000);
  const std::vector<std::string> large = cell_texts(10000);
  Ours ours_small(small);
  Ours ours_large(large);
  Reference reference(large);
  const double a_small = bench::seconds_per_call([&] { ours_small.run(); });
  const double a = bench::seconds_per_call([&] { ours_large.run(); });
  const double b = bench::seconds_per_call([&] { reference.run(); });
  bench::report("table frame, 10000 rows x 6 columns", a * 1e6, b * 1e6, "us");
  // The larger table stands in the reference column here, so this compares our two sizes and not
  // the toolkits.
  bench::report("table frame, 1000 rows (ours) against 10000 (ours)", a_small * 1e6, a * 1e6, "us");
  fmt::print("  10,000 rows against 1,000: {:.2f} x (goal at most 1.2)\n", a / a_small);
  return 0;
}
