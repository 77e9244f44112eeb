// The launcher-like frame of test_support/launcher_frame.h: ours is built through Ui nodes, laid
// out, painted and (end to end) rendered through the damage tracker; Dear ImGui builds the same
// content from NewFrame to Render with Inter at the same size in its atlas (it has no rasteriser
// of its own).
#include <fmt/core.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "build_paths.h"
#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "test_support/launcher_frame.h"

namespace {

using namespace test_support::launcher_frame;
using Ours = LauncherFrame;

struct Reference {
  const Content& content;
  ImGuiContext* ctx;

  explicit Reference(const Content& c) : content(c), ctx(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {kWidth, kHeight};
    io.IniFilename = nullptr;
    std::string font = ORVIK_NODE_MODULES;
    font += "/inter-font/ttf/Inter-Regular.ttf";
    io.Fonts->AddFontFromFileTTF(font.c_str(), 14);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::StyleColorsDark();
  }
  ~Reference() { ImGui::DestroyContext(ctx); }

  std::size_t frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({kWidth, kHeight});
    ImGui::Begin("Orvik", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("Orvik");
    for (const char* b : {"_", "[]", "x"}) {
      ImGui::SameLine();
      ImGui::Button(b);
    }
    for (const char* t : kTools) {
      ImGui::Button(t);
      ImGui::SameLine();
    }
    ImGui::NewLine();
    if (ImGui::BeginTable("instances", kColumns, 0, {kWidth * 0.6f, kHeight - kTableTop - 24})) {
      for (int r = 0; r < kRows; ++r) {
        ImGui::TableNextRow();
        for (int c = 0; c < kColumns; ++c) {
          ImGui::TableSetColumnIndex(c);
          ImGui::TextUnformatted(content.cells[static_cast<std::size_t>(r * kColumns + c)].c_str());
        }
      }
      ImGui::EndTable();
    }
    ImGui::SameLine();
    ImGui::BeginChild("log", {0, kHeight - kTableTop - 24});
    ImGui::SetScrollY(kLogOffset);
    ImGuiListClipper clipper;
    clipper.Begin(kLogLines, kLogLine);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::TextUnformatted(content.log[static_cast<std::size_t>(i)].c_str());
      }
    }
    ImGui::EndChild();
    ImGui::TextUnformatted("200 instances");
    ImGui::SameLine();
    ImGui::TextUnformatted("Geometry Dash 2.206");
    ImGui::SameLine();
    ImGui::TextUnformatted("Ready");
    ImGui::End();
    ImGui::Render();
    return static_cast<std::size_t>(ImGui::GetDrawData()->TotalVtxCount);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ours ours;
  // `frame_bench warm N`: only N warm frames, for a profiler.
  if (argc == 3 && std::string_view(argv[1]) == "warm") {
    std::size_t frames = 0;
    for (int i = std::atoi(argv[2]); i > 0; --i) frames += ours.done(ours.frame());
    return frames > 0 ? 0 : 1;
  }
  std::size_t sink = 0;

  const auto cold_start = std::chrono::steady_clock::now();
  {
    FrameOutput out = ours.frame();
    ours.render(out);
    ours.done(std::move(out));
  }
  const double cold_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cold_start)
          .count();
  fmt::print("  whole frame: cold first frame {:.2f} ms (fonts, shaping, the first render)\n",
             cold_ms);

  // Warm: the same screen again, to the display list.
  auto warm = [&] { sink += ours.done(ours.frame()); };
  // Frames alternate between two sets of trees and lists, so both sets have grown to this
  // screen only after the third frame.
  for (int i = 0; i < 3; ++i) warm();
  const long before = static_cast<long>(test_support::allocations_so_far());
  warm();
  const long warm_allocations = static_cast<long>(test_support::allocations_so_far()) - before;
  const int warm_passes = ours.passes;

  Reference reference(ours.content);
  auto imgui = [&] { sink += reference.frame(); };
  // Both sides in turns, each keeping its best round: the machine's load slows both alike.
  const bench::BestTimes best = bench::best_of_rounds(warm, imgui, 7, 0.1);
  bench::report("whole_frame_warm_to_display_list_vs_imgui_new_frame_to_render", best.ours * 1e6,
                best.reference * 1e6, "us");

  // Hover: the pointer one table row down, then back; each frame end to end with its damage.
  // Half a second between moves lets the rows' hover transitions settle.
  std::vector<Rect> rows;
  {
    FrameOutput first = ours.frame();
    ours.render(first);
    ours.done(std::move(first));
    const frame::RetainedFrame& f = *ours.ctx.shared().borrow()->retained;
    for (std::size_t i = 0; i < f.tree.nodes.size(); ++i) {
      if (f.tree.nodes[i].kind == style::WidgetKind::TableRow) rows.push_back(f.rects.rects[i]);
    }
  }
  if (rows.size() < 7) return 1;
  bool down = false;
  std::string damaged;
  long hover_allocations = 0;
  auto hover = [&] {
    down = !down;
    ours.ms += 500;
    ours.ctx.event(tovu_core::input::PointerMoved{(down ? rows[6] : rows[5]).center()},
                   milliseconds(ours.ms));
    const long start = static_cast<long>(test_support::allocations_so_far());
    FrameOutput out = ours.frame();
    const tovu_gfx::damage::DamageRegion& region = ours.render(out);
    ours.done(std::move(out));
    hover_allocations = static_cast<long>(test_support::allocations_so_far()) - start;
    damaged.clear();
    for (const tovu_gfx::PixelRect& r : region.rects) {
      damaged += fmt::format(" ({},{})-({},{})", r.x0, r.y0, r.x1, r.y1);
    }
  };
  const double hover_us = bench::seconds_per_call(hover) * 1e6;
  fmt::print(
      "  whole frame: hover frame end to end {:.1f} us; rows 5 and 6 at y {}-{} and {}-{}; "
      "damage{}\n",
      hover_us, rows[5].min.y, rows[5].max.y, rows[6].min.y, rows[6].max.y, damaged);
  fmt::print("  whole frame: heap allocations per warm frame {}, per hover frame {} (goal 0)\n",
             warm_allocations, hover_allocations);
  fmt::print("  whole frame: passes per warm frame {}, per hover frame {}\n", warm_passes,
             ours.passes);
  return sink > 0 ? 0 : 1;
}
