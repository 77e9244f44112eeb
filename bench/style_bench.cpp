// Resolving the style of 2,000 nodes of mixed kinds and states. The reference is the floor
// of the work: copying the theme's base style once per node.
#include <fmt/core.h>
#include <vector>

#include "alloc_count.h"
#include "bench_report.h"
#include "tovu_ui/style/resolve.h"

int main() {
  using namespace tovu_ui::style;
  using tovu_core::color::Color;
  Theme theme = Theme::dark();
  // A theme shaped like a derived one: a style for most kinds, hover and press looks.
  for (int k = 1; k < WidgetKind::BUILTIN_COUNT; ++k) {
    theme.set_widget_style(static_cast<WidgetKind::Builtin>(k),
                           Style{}
                               .bg(Color{0.1f, 0.1f, 0.1f, 1})
                               .with_padding({2, 8, 2, 8})
                               .with_corner_radii({4, 4, 4, 4})
                               .on_hover([](Style s) { return s.bg(Color{0.2f, 0.2f, 0.2f, 1}); })
                               .on_active([](Style s) { return s.bg(Color{0.3f, 0.2f, 0.1f, 1}); }));
  }
  theme.set_variant_style(WidgetKind::Button, "primary", Style{}.bg(Color{1, 0.58f, 0.2f, 1}));
  theme.set_variant_style(WidgetKind::TableRow, "odd", Style{}.bg(Color{0.12f, 0.12f, 0.12f, 1}));

  struct Node {
    WidgetKind kind;
    std::optional<Variant> variant;
    Style own;
    StateFlags flags;
  };
  std::vector<Node> nodes;
  for (int i = 0; i < 2000; ++i) {
    Node n{static_cast<WidgetKind::Builtin>(i % WidgetKind::BUILTIN_COUNT), std::nullopt, Style{}, {}};
    if (i % 7 == 0) n.variant = Variant(i % 2 ? "primary" : "odd");
    if (i % 5 == 0) n.own.with_gap(4).with_width(tovu_ui::layout::Size::fixed(120));
    n.flags.hovered = i % 11 == 0;
    n.flags.active = i % 23 == 0;
    nodes.push_back(std::move(n));
  }

  std::vector<ResolvedStyle> out(nodes.size());
  auto resolve_all = [&] {
    const ResolvedStyle* parent = &theme.base;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      out[i] = resolve_style(theme, *parent, n.kind, n.variant, {}, n.own, n.flags);
      parent = &out[i / 2];
    }
  };
  auto copy_all = [&] {
    for (auto& r : out) r = theme.base;
  };
  resolve_all();
  long before = bench::heap_allocations.load();
  resolve_all();
  double allocs_per_node = static_cast<double>(bench::heap_allocations.load() - before) / static_cast<double>(nodes.size());

  double ours = bench::seconds_per_call(resolve_all) / static_cast<double>(nodes.size()) * 1e9;
  double floor = bench::seconds_per_call(copy_all) / static_cast<double>(nodes.size()) * 1e9;
  bench::report("resolve_style_2000_nodes", ours, floor, "ns/node");
  fmt::print("  resolve_style_2000_nodes: {:.2f} heap allocations per node\n", allocs_per_node);
  return 0;
}
