// One frame of 1,000 labels and 1,000 buttons in a column, from the start of the pass to the
// display list, against Dear ImGui building the same screen headlessly up to its draw data.
// Both windows are tall enough that every widget is laid out and drawn.
#include <fmt/core.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_ui/context.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"

namespace {

constexpr int kEach = 1000;
constexpr float kWidth = 1280;
constexpr float kHeight = 80000;

long imgui_allocations = 0;
void* counted_alloc(std::size_t n, void*) {
  ++imgui_allocations;
  return std::malloc(n);
}
void counted_free(void* p, void*) {
  std::free(p);
}

}  // namespace

int main() {
  std::vector<std::string> labels, captions;
  for (int i = 0; i < kEach; ++i) {
    labels.push_back(fmt::format("Instance {} is ready to play", i));
    captions.push_back(fmt::format("Play {}", i));
  }

  // Ours.
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(tovu_ui::style::Theme::dark());
  std::int64_t ms = 0;
  std::size_t sink = 0;
  auto ours = [&] {
    ms += 16;
    tovu_ui::FrameInput input{
        std::chrono::milliseconds(ms), tovu_ui::Rect::from_xywh(0, 0, kWidth, kHeight), 1, {}};
    for (;;) {
      tovu_ui::ui::Ui root = ctx.begin_pass(input);
      root.column().show([&](tovu_ui::ui::Ui& column) {
        for (int i = 0; i < kEach; ++i) {
          column.label(labels[i]);
          sink += column.button(captions[i]).clicked();
        }
      });
      if (std::optional<tovu_ui::FrameOutput> out = ctx.end_pass()) {
        sink += out->display_list.commands.size() + 1;
        return;
      }
    }
  };

  // Dear ImGui.
  ImGui::SetAllocatorFunctions(counted_alloc, counted_free);
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(kWidth, kHeight);
  io.DeltaTime = 1.0f / 60;
  io.IniFilename = nullptr;
  // 2,000 widgets pass the 16-bit index limit of one draw list: say the renderer offsets vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  unsigned char* pixels = nullptr;
  int tw = 0, th = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
  auto reference = [&] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration);
    for (int i = 0; i < kEach; ++i) {
      ImGui::TextUnformatted(labels[i].c_str());
      sink += ImGui::Button(captions[i].c_str());
    }
    ImGui::End();
    ImGui::Render();
    sink += static_cast<std::size_t>(ImGui::GetDrawData()->TotalVtxCount);
  };

  ours();
  ours();
  const long before = static_cast<long>(test_support::allocations_so_far());
  ours();
  const long our_allocations = static_cast<long>(test_support::allocations_so_far()) - before;
  reference();
  reference();
  const long reference_before = imgui_allocations;
  reference();
  const long reference_allocations = imgui_allocations - reference_before;

  const double ours_us = bench::seconds_per_call(ours, 1.0) * 1e6;
  const double reference_us = bench::seconds_per_call(reference, 1.0) * 1e6;
  bench::report("widget_frame_1000_labels_1000_buttons", ours_us, reference_us, "us");
  fmt::print("  widget_frame: {} heap allocations per frame, Dear ImGui {}\n", our_allocations,
             reference_allocations);
  ImGui::DestroyContext();
  return sink > 0 ? 0 : 1;
}
