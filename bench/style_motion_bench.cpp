// Style motion over 2,000 resolved nodes whose styles have transitions: idle (every target as
// it was) and while 200 of them run a hover transition. The floor is resolving the same nodes
// without motion.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_ui/style/resolve.h"
#include "tovu_ui/style/style_motion.h"

int main() {
  using namespace tovu_ui::style;
  using std::chrono::milliseconds;
  constexpr int kNodes = 2000;
  constexpr int kRunning = 200;

  // The dark theme's own looks: every interactive kind moves with the fast transition.
  const Theme theme = Theme::dark();
  std::vector<WidgetKind> moving;
  for (int k = 1; k < WidgetKind::BUILTIN_COUNT; ++k) {
    WidgetKind kind = static_cast<WidgetKind::Builtin>(k);
    StateFlags hovered;
    hovered.hovered = true;
    ResolvedStyle normal = resolve_style(theme, theme.base, kind, std::nullopt, {}, Style{}, {});
    ResolvedStyle hover =
        resolve_style(theme, theme.base, kind, std::nullopt, {}, Style{}, hovered);
    // Kinds whose hover look differs, so a hovered node really runs a transition.
    if (normal.transition && !AnimatedProperties::of(normal).same_as(hover)) moving.push_back(kind);
  }
  struct Node {
    WidgetKind kind;
    tovu_ui::Id id;
    StateFlags flags;
  };
  std::vector<Node> nodes;
  for (int i = 0; i < kNodes; ++i) {
    nodes.push_back({moving[static_cast<std::size_t>(i) % moving.size()],
                     tovu_ui::Id::with(tovu_ui::Id{7}, i),
                     {}});
  }
  fmt::print("  {} kinds with a transition and a hover look\n", moving.size());

  std::vector<ResolvedStyle> out(nodes.size());
  tovu_ui::Memory memory;
  auto now = milliseconds(1000);
  auto resolve_all = [&] {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      out[i] = resolve_style(theme, theme.base, nodes[i].kind, std::nullopt, {}, Style{},
                             nodes[i].flags);
    }
  };
  long running = 0;
  auto resolve_and_move = [&] {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      out[i] = resolve_style(theme, theme.base, nodes[i].kind, std::nullopt, {}, Style{},
                             nodes[i].flags);
      running += style_motion::animate_style(memory, nodes[i].id, out[i], now, false);
    }
  };
  auto allocs_per_node = [&](auto&& fn) {
    fn();
    long before = static_cast<long>(test_support::allocations_so_far());
    fn();
    return static_cast<double>(static_cast<long>(test_support::allocations_so_far()) - before) /
           kNodes;
  };
  // Other work on the machine makes single runs noisy: the best of several interleaved runs.
  auto best_of = [&](auto&& ours_fn, auto&& floor_fn) {
    double ours = 1e30, floor = 1e30;
    for (int round = 0; round < 7; ++round) {
      ours = std::min(ours, bench::seconds_per_call(ours_fn, 0.05) / kNodes * 1e9);
      floor = std::min(floor, bench::seconds_per_call(floor_fn, 0.05) / kNodes * 1e9);
    }
    return std::pair{ours, floor};
  };

  double floor_allocs = allocs_per_node(resolve_all);
  resolve_and_move();  // first looks
  double idle_allocs = allocs_per_node(resolve_and_move);
  auto [idle_ns, floor_ns] = best_of(resolve_and_move, resolve_all);
  bench::report("style_motion_idle_2000_nodes", idle_ns, floor_ns, "ns/node");
  auto motion_only = [&] {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      running += style_motion::animate_style(memory, nodes[i].id, out[i], now, false);
  };
  auto [mo_ns, fl2] = best_of(motion_only, resolve_all);
  fmt::print("  motion alone {:.1f} ns/node\n", mo_ns);
  fmt::print("  heap allocations per node: motion {:.3f}, floor {:.3f}\n", idle_allocs,
             floor_allocs);

  // 200 nodes hovered: their transitions start, then run; the clock stands still so they keep
  // running for the whole measurement.
  for (int i = 0; i < kRunning; ++i)
    nodes[static_cast<std::size_t>(i * (kNodes / kRunning))].flags.hovered = true;
  now += milliseconds(16);
  running = 0;
  resolve_and_move();
  if (running != kRunning)
    fmt::print("  expected {} running transitions, saw {}\n", kRunning, running);
  now += milliseconds(50);
  double run_allocs = allocs_per_node(resolve_and_move);
  auto [run_ns, run_floor_ns] = best_of(resolve_and_move, resolve_all);
  bench::report("style_motion_200_running_2000_nodes", run_ns, run_floor_ns, "ns/node");
  fmt::print("  heap allocations per node: motion {:.3f}, floor {:.3f}\n", run_allocs,
             floor_allocs);
  return 0;
}
