// One frame of the launcher's main screen, headless, as the shell builds it: 200 instances
// narrowed by a typed filter and sorted by version, and the log tab with 2,000 lines; beside
// Dear ImGui building an equal 200-row, four-column table with a filter and a sort and a
// clipped 2,000-line list in the same run. Goal: at most 3 times ImGui's time. Prints the
// heap allocations of a warm frame.
#include <fmt/core.h>
#include <imgui.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "bench_report.h"
#include "instances/instance_store.h"
#include "test_support/alloc_counter.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "ui/theme.h"
#include "ui/window/layout_dump.h"
#include "ui/window/window.h"

namespace {

namespace fs = std::filesystem;
using orvik::ui::window::Window;

constexpr int kInstances = 200;
constexpr int kLogLines = 2000;
constexpr float kWidth = 1100;
constexpr float kHeight = 720;
constexpr const char* kFilter = "2.1";

// "2.113", "2.2" …: a spread of versions so the filter keeps some and the sort has work.
std::string version_of(int i) {
  static const char* versions[] = {"2.2", "2.113", "2.11", "2.1", "2.0", "1.9", "2.2081", "2.102"};
  return versions[i % 8];
}

// A scratch HOME and data folder with the instances in the store.
struct Scratch {
  fs::path root;
  Scratch() {
    char pattern[] = "/tmp/orvik-main-screen-XXXXXX";
    root = ::mkdtemp(pattern);
    fs::create_directories(root / "home");
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    orvik::instances::InstanceStore store(root / "xdg" / "orvik");
    for (int i = 0; i < kInstances; ++i) {
      auto name = *orvik::InstanceName::from_str(fmt::format("Instance {:03}", i));
      auto version = *orvik::gd::GdVersion::from_str(version_of(i));
      (void)store.create(
          name,
          orvik::instances::InstanceConfig{
              .version = version, .game_folder = std::nullopt, .platform = {}, .linked = false});
    }
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

orvik::app::AppOptions quiet_options() {
  orvik::app::AppOptions options;
  options.game_dirs = [] {
    return std::expected<std::vector<fs::path>, std::error_code>(std::vector<fs::path>{});
  };
  options.opener = "true";
  options.update.check = false;
  options.mods.fetch_echo = false;
  // The mod cache is read at the first frame only: frames measure the screen, not the disk.
  options.mods.clock = [] { return std::chrono::steady_clock::time_point{}; };
  return options;
}

// Run from a build folder, start-up would ask to move the program into the applications
// folder, and that dialog would take the first click.
orvik::app::App quiet_app() {
  orvik::app::App app(orvik::platform::Waker(), quiet_options());
  app.settings.stay_outside_applications = true;
  return app;
}

struct Ours {
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(orvik::ui::theme::orvik_theme());
  Window window;
  int frame = 0;
  long passes = 0;

  Ours() : window(quiet_app()) {
    ctx.shared().lend_mut("bench", [](tovu_ui::ContextState& s) { s.reduced_motion = true; });
  }

  void run() {
    ++frame;
    for (;;) {
      tovu_ui::ui::Ui root = ctx.begin_pass(
          tovu_ui::FrameInput{std::chrono::milliseconds(16 * frame),
                              tovu_core::geom::Rect::from_xywh(0, 0, kWidth, kHeight),
                              1,
                              {}});
      window.build(root);
      ++passes;
      // The drawn list goes back to the context as the shell hands it back once rendered.
      if (std::optional<tovu_ui::FrameOutput> out = ctx.end_pass()) {
        ctx.recycle(std::move(out->display_list));
        return;
      }
    }
  }

  // The pointer moved to p, taken by the next frame.
  void move_to(tovu_core::geom::Vec2 p) {
    ctx.event(tovu_core::input::PointerMoved{p}, std::chrono::milliseconds(16 * frame + 8));
  }

  // A primary click at p, taken by the next frame.
  void click_at(tovu_core::geom::Vec2 p) {
    const auto at = std::chrono::milliseconds(16 * frame + 8);
    namespace input = tovu_core::input;
    ctx.event(input::PointerMoved{p}, at);
    ctx.event(input::PointerPressed{input::PointerButton::primary(), p}, at);
    ctx.event(input::PointerReleased{input::PointerButton::primary(), p}, at);
  }

  // A primary click on the first node of that name, taken by the next frame.
  void click(std::string_view name) {
    const auto rects = ctx.shared().lend("bench", [](const tovu_ui::ContextState& s) {
      return orvik::ui::window::layout_dump::named_rects(*s.retained);
    });
    for (const auto& r : rects) {
      if (r.name != name) continue;
      click_at(r.rect.center());
      return;
    }
    fmt::print("  (nothing named \"{}\" to click)\n", name);
  }
};

struct Row {
  std::string name;
  std::string version;
  std::string mods;
  std::string state;
  orvik::gd::GdVersion sort_version;
};

struct Reference {
  ImGuiContext* ctx;
  std::vector<Row> rows;
  std::vector<std::string> lines;
  std::vector<int> shown;
  ImGuiTextFilter filter;
  bool log = false;

  Reference() : ctx(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (int i = 0; i < kInstances; ++i) {
      rows.push_back({fmt::format("Instance {:03}", i), version_of(i), "\u2014", "Not downloaded",
                      *orvik::gd::GdVersion::from_str(version_of(i))});
    }
    for (int i = 0; i < kLogLines; ++i) lines.push_back(fmt::format("Log line number {}", i));
    std::snprintf(filter.InputBuf, sizeof filter.InputBuf, "%s", kFilter);
    filter.Build();
  }
  ~Reference() { ImGui::DestroyContext(ctx); }

  void table() {
    // Filtered and sorted every frame, as ours does.
    shown.clear();
    for (int i = 0; i < kInstances; ++i) {
      if (filter.PassFilter(rows[i].name.c_str()) || filter.PassFilter(rows[i].version.c_str())) {
        shown.push_back(i);
      }
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable;
    if (!ImGui::BeginTable("instances", 4, flags, ImVec2(550, 600))) return;
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Version",
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_DefaultSort);
    ImGui::TableSetupColumn("Mods",
                            ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_NoSort);
    ImGui::TableSetupColumn("State",
                            ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_NoSort);
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableHeadersRow();
    if (ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsCount > 0) {
      const bool descending = specs->Specs[0].SortDirection == ImGuiSortDirection_Descending;
      std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        const Row& x = rows[a];
        const Row& y = rows[b];
        const bool before =
            x.sort_version != y.sort_version ? x.sort_version < y.sort_version : x.name < y.name;
        const bool after =
            y.sort_version != x.sort_version ? y.sort_version < x.sort_version : y.name < x.name;
        return descending ? after : before;
      });
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()), 26);
    while (clipper.Step()) {
      for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
        const Row& row = rows[shown[r]];
        ImGui::TableNextRow(0, 26);
        ImGui::TableSetColumnIndex(0);
        ImGui::Selectable(row.name.c_str(), r == 0, ImGuiSelectableFlags_SpanAllColumns);
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(row.version.c_str());
        ImGui::TableSetColumnIndex(2);
        ImGui::TextUnformatted(row.mods.c_str());
        ImGui::TableSetColumnIndex(3);
        ImGui::TextUnformatted(row.state.c_str());
      }
    }
    ImGui::EndTable();
  }

  void log_list() {
    ImGui::BeginChild("log", ImVec2(0, 600));
    ImGuiListClipper clipper;
    clipper.Begin(kLogLines);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::TextUnformatted(lines[static_cast<std::size_t>(i)].c_str());
      }
    }
    ImGui::EndChild();
  }

  void run() {
    ImGui::SetCurrentContext(ctx);
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
    if (log) {
      log_list();
    } else {
      table();
    }
    ImGui::End();
    ImGui::Render();
    (void)ImGui::GetDrawData();
  }
};

// Heap allocations and passes of one warm frame.
void print_warm_frame(Ours& ours) {
  ours.run();
  const long before = static_cast<long>(test_support::allocations_so_far());
  const long passes = ours.passes;
  ours.run();
  fmt::print("  heap allocations per warm frame: {} in {} pass(es)\n",
             static_cast<long>(test_support::allocations_so_far()) - before, ours.passes - passes);
}

// The main screen as measured: filter typed, sorted by version.
void prepare_table(Ours& ours) {
  ours.run();
  ours.run();
  ours.window.filter = kFilter;
  ours.run();
  ours.click("Version");
  ours.run();
  ours.run();
  // Sorted by version, the first row is one of the lowest kept, a "2.1" (every eighth from 3).
  const auto rects = ours.ctx.shared().lend("bench", [](const tovu_ui::ContextState& s) {
    return orvik::ui::window::layout_dump::named_rects(*s.retained);
  });
  for (const auto& r : rects) {
    if (!r.name.starts_with("Instance 0") && !r.name.starts_with("Instance 1")) continue;
    if (std::atoi(r.name.c_str() + 9) % 8 != 3) fmt::print("  (rows not sorted by version)\n");
    break;
  }
}

// The centres of the first two rows shown: the pointer goes from one to the other.
std::vector<tovu_core::geom::Vec2> row_centres(Ours& ours) {
  const auto rows = ours.ctx.shared().lend("bench", [](const tovu_ui::ContextState& s) {
    return orvik::ui::window::layout_dump::named_rects(*s.retained);
  });
  std::vector<tovu_core::geom::Vec2> over;
  for (const auto& r : rows) {
    if (r.name.starts_with("Instance ") && over.size() < 2) over.push_back(r.rect.center());
  }
  return over;
}

void prepare_log(Ours& ours) {
  for (int i = 0; i < kLogLines; ++i) {
    ours.window.app.activity.push_log(fmt::format("Log line number {}", i));
  }
  ours.window.show_log = true;
  ours.run();
  ours.run();
}

}  // namespace

int main(int argc, char** argv) {
  Scratch scratch;
  Ours ours;
  prepare_table(ours);
  // `main_screen_bench warm N`, `warm-hover N` or `warm-log N`: only N frames of ours, for a
  // profiler.
  if (argc == 3 && std::string_view(argv[1]).starts_with("warm")) {
    const std::string_view mode = argv[1];
    if (mode == "warm-log") prepare_log(ours);
    const std::vector<tovu_core::geom::Vec2> over = row_centres(ours);
    for (int i = std::atoi(argv[2]); i > 0; --i) {
      if (mode == "warm-hover" && over.size() == 2) ours.move_to(over[i % 2]);
      ours.run();
    }
    return 0;
  }
  Reference reference;
  reference.run();

  const bench::BestTimes table =
      bench::best_of_rounds([&] { ours.run(); }, [&] { reference.run(); });
  bench::report("main screen frame, 200 instances filtered and sorted by version", table.ours * 1e6,
                table.reference * 1e6, "us");
  fmt::print("  {:.2f} x ImGui's time (goal at most 3)\n", table.ours / table.reference);
  print_warm_frame(ours);

  // A frame that draws what the last one drew hands out the last list again; one where the
  // pointer moved to another row paints every node.
  const std::vector<tovu_core::geom::Vec2> over = row_centres(ours);
  if (over.size() == 2) {
    std::size_t turn = 0;
    const bench::BestTimes hover = bench::best_of_rounds(
        [&] {
          ours.move_to(over[turn++ % 2]);
          ours.run();
        },
        [&] { reference.run(); });
    bench::report("main screen frame, the pointer on another row each frame", hover.ours * 1e6,
                  hover.reference * 1e6, "us");
    fmt::print("  {:.2f} x ImGui's time\n", hover.ours / hover.reference);
    ours.move_to({-10, -10});
    ours.run();
  }

  prepare_log(ours);
  reference.log = true;
  reference.run();
  const bench::BestTimes log = bench::best_of_rounds([&] { ours.run(); }, [&] { reference.run(); });
  bench::report("log tab frame, 2000 lines", log.ours * 1e6, log.reference * 1e6, "us");
  fmt::print("  {:.2f} x ImGui's time (goal at most 3)\n", log.ours / log.reference);
  print_warm_frame(ours);
  return 0;
}
