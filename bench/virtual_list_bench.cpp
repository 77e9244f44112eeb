// One frame of a long list of 24 px text rows in a 720 px viewport, scrolled one wheel notch per
// frame: ours from the start of the pass to the display list, beside Dear ImGui's list clipper
// over the same rows, headless, up to its draw data. The list's cost should not grow with the
// rows it does not show.
#include <fmt/core.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_report.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/virtual_list.h"

namespace {

using namespace tovu_ui;

constexpr float kRow = 24;
constexpr float kViewport = 720;
constexpr float kNotch = 40;

std::vector<std::string> row_texts(std::size_t n) {
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(fmt::format("Instance {} · 2.206 · ready", i));
  return out;
}

// The context lives as long as the struct, so state kept in its memory, such as the scroll offset,
// carries over from one run call to the next. The texts are held by reference and must outlive it.
// With measured set, the list is never told a row height.
struct Ours {
  Context ctx = Context::with_theme(style::Theme::dark());
  const std::vector<std::string>& texts;
  bool measured;
  int frame = 0;

  Ours(const std::vector<std::string>& t, bool m) : texts(t), measured(m) {}

  void run() {
    const std::uint64_t n = texts.size();
    const float content = static_cast<float>(n) * kRow;
    ++frame;
    // Scroll down a notch a frame and wrap at the end, as a wheel would.
    const float max = content - kViewport;
    // The offset stays in the range from 0 up to, but not including, max. With 1,000 rows the
    // content is 24,000 px and max is 23,280, so frame 1 is at 40, frame 581 at 23,240 and frame
    // 582 back at 0. More than 30 rows are needed, since at 30 max is 0 and fmod gives NaN.
    const float y = std::fmod(static_cast<float>(frame) * kNotch, max);
    // One frame may take several passes: until end_pass returns a result, the pass is built again
    // with the same time and the same offset.
    for (;;) {
      {
        // The inner block ends the mutable borrow of the shared state before begin_pass is called
        // on the same context.
        auto s = ctx.shared().borrow_mut();
        // The key is derived from the Id{7} that the list below is built with, so the two must
        // change together.
        auto& st = s->memory.get_or_default<scroll::ScrollState>(Id::with(Id{7}, "scroll"));
        st.offset.y = y;
      }
      ui::Ui root = ctx.begin_pass(FrameInput{
          std::chrono::milliseconds(16 * frame), Rect::from_xywh(0, 0, 480, kViewport), 1, {}});
      widget::VirtualList list(root, Id{7}, n);
      if (!measured) list = std::move(list).row_height(kRow);
      std::move(list).show([&](const ui::Ui& row, std::uint64_t i) {
        ui::NodeBuilder b = row.node();
        b.wrap = false;
        std::move(b).kind(style::WidgetKind::Label).text(texts[i]).show();
      });
      if (ctx.end_pass()) return;
    }
  }
};

struct Reference {
  ImGuiContext* ctx;
  const std::vector<std::string>& texts;
  int frame = 0;

  // GetIO works on the current context, and CreateContext makes the new one current only when
  // there is none. Each Reference must therefore be gone before the next is constructed, as the
  // scopes in main ensure.
  explicit Reference(const std::vector<std::string>& t) : ctx(ImGui::CreateContext()), texts(t) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(480, kViewport);
    // A null name keeps ImGui from reading or writing its settings file.
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which NewFrame needs when no renderer backend
    // does it; the pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Reference() { ImGui::DestroyContext(ctx); }

  void run() {
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60;
    ++frame;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(480, kViewport));
    ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
    const float max = static_cast<float>(texts.size()) * kRow - kViewport;
    // ImGui applies this at the window's next Begin, so a frame shows the offset set one frame
    // earlier.
    ImGui::SetScrollY(std::fmod(static_cast<float>(frame) * kNotch, max));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(texts.size()), kRow);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::TextUnformatted(texts[static_cast<std::size_t>(i)].c_str());
        // Puts the next row at a multiple of kRow, wherever text height and item spacing left the
        // cursor, to match the height given to the clipper: after row 2 the cursor is at 72.
        ImGui::SetCursorPosY(static_cast<float>(i + 1) * kRow);
      }
    }
    clipper.End();
    ImGui::End();
    ImGui::Render();
    (void)ImGui::GetDrawData();
  }
};

}  // namespace

int main() {
  double base = 0;
  for (std::size_t n : {1000u, 10000u, 100000u}) {
    const std::vector<std::string> texts = row_texts(n);
    Ours ours(texts, false);
    Reference reference(texts);
    const double a = bench::seconds_per_call([&] { ours.run(); });
    const double b = bench::seconds_per_call([&] { reference.run(); });
    // The 1,000-row size must stay first in the list, because every ratio printed, here and after
    // the loop, divides by its time.
    if (n == 1000) base = a;
    bench::report(fmt::format("virtual list frame, {} fixed rows", n), a * 1e6, b * 1e6, "us");
    fmt::print("  {} rows against 1,000: {:.2f} x (goal at most 1.2)\n", n, a / base);
  }
  const std::vector<std::string> texts = row_texts(100000);
  Ours measured(texts, true);
  // ImGui still gets a fixed row height here; only our list has to work without one.
  Reference reference(texts);
  const double a = bench::seconds_per_call([&] { measured.run(); });
  const double b = bench::seconds_per_call([&] { reference.run(); });
  bench::report("virtual list frame, 100000 measured rows", a * 1e6, b * 1e6, "us");
  fmt::print("  measured rows against 1,000 fixed: {:.2f} x\n", a / base);
  return 0;
}
