// Resolving the style of 2,000 nodes of mixed kinds and states against the dark theme. The
// reference is the floor of the work: copying the theme's base style once per node. Then
// building a theme from tokens, measured against one such pass: it must stay a one-off.
#include <fmt/core.h>

#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_ui/style/preset/carbon.h"
#include "tovu_ui/style/resolve.h"

// Times style resolving per node against a plain copy of the base style, then times two ways of
// building a theme against one whole resolving pass. The nodes are built once; a pass reads them
// in order and writes into a vector whose earlier entries serve as parents for later nodes. Heap
// allocations are counted on single runs outside the timing.
int main() {
  using namespace tovu_ui::style;
  const Theme theme = Theme::dark();

  struct Node {
    WidgetKind kind;
    std::optional<Variant> variant;
    Style own;
    StateFlags flags;
  };
  std::vector<Node> nodes;
  for (int i = 0; i < 2000; ++i) {
    Node n{
        static_cast<WidgetKind::Builtin>(i % WidgetKind::BUILTIN_COUNT), std::nullopt, Style{}, {}};
    if (i % 7 == 0) n.variant = Variant(i % 2 ? "primary" : "odd");
    if (i % 5 == 0) n.own.with_gap(4).with_width(tovu_ui::layout::Size::fixed(120));
    // The four periods share no factor, so states also meet on one node: node 0 has all four
    // flags, node 143 is hovered and focused.
    n.flags.hovered = i % 11 == 0;
    n.flags.active = i % 23 == 0;
    n.flags.focused = i % 13 == 0;
    n.flags.selected = i % 17 == 0;
    nodes.push_back(std::move(n));
  }

  std::vector<ResolvedStyle> out(nodes.size());
  auto resolve_all = [&] {
    const ResolvedStyle* parent = &theme.base;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      out[i] = resolve_style(theme, *parent, n.kind, n.variant, {}, n.own, n.flags);
      // Node i inherits from out[(i - 1) / 2], a binary tree: node 5 takes out[2]. A parent's
      // index is below its child's, so it is already resolved in this pass.
      parent = &out[i / 2];
    }
  };
  auto copy_all = [&] {
    for (auto& r : out) r = theme.base;
  };
  // A first pass before the count keeps one-off allocations out of the per-node figure.
  resolve_all();
  long before = static_cast<long>(test_support::allocations_so_far());
  resolve_all();
  double allocs_per_node =
      static_cast<double>(static_cast<long>(test_support::allocations_so_far()) - before) /
      static_cast<double>(nodes.size());

  double ours = bench::seconds_per_call(resolve_all) / static_cast<double>(nodes.size()) * 1e9;
  double floor = bench::seconds_per_call(copy_all) / static_cast<double>(nodes.size()) * 1e9;
  bench::report("resolve_style_2000_nodes", ours, floor, "ns/node");
  fmt::print("  resolve_style_2000_nodes: {:.2f} heap allocations per node\n", allocs_per_node);

  const ThemeTokens tokens = preset::carbon::dark_tokens();
  // The summed sizes reach the exit code, so the built themes count as used.
  long built = 0;
  auto build_theme = [&] {
    built += static_cast<long>(Theme::from_tokens(tokens).widget_styles.size());
  };
  auto build_dark = [&] { built += static_cast<long>(Theme::dark().variant_styles.size()); };
  // One build of each sort is counted here, because the timed calls below repeat it.
  before = static_cast<long>(test_support::allocations_so_far());
  build_theme();
  const long theme_allocs = static_cast<long>(test_support::allocations_so_far()) - before;
  before = static_cast<long>(test_support::allocations_so_far());
  build_dark();
  const long dark_allocs = static_cast<long>(test_support::allocations_so_far()) - before;
  // Nanoseconds per node become microseconds per pass: 500 ns over 2,000 nodes is 1,000 us.
  const double pass_us = ours * static_cast<double>(nodes.size()) / 1e3;
  bench::report("theme_from_tokens_vs_2000_node_pass", bench::seconds_per_call(build_theme) * 1e6,
                pass_us, "us");
  fmt::print("  theme_from_tokens: {} heap allocations per build\n", theme_allocs);
  bench::report("theme_dark_vs_2000_node_pass", bench::seconds_per_call(build_dark) * 1e6, pass_us,
                "us");
  fmt::print("  theme_dark: {} heap allocations per build\n", dark_allocs);
  return built > 0 ? 0 : 1;
}
