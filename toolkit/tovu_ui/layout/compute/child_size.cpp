// The size of the root in the viewport, and of a child given the length its parent offers.
#include <algorithm>
#include <cmath>

#include "tovu_ui/layout/compute/axis.h"
#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

using namespace axis;

namespace {
float fit_content(float available, const Node& n, int ax) {
  return std::min(std::max(available, min_content(n, ax)), max_content(n, ax));
}
}  // namespace

float Pass::root_size(NodeId root, int ax, float available) {
  const Node& n = tree_.nodes[root];
  const float a = at_least_zero(available - margins(n, ax));
  const Size sz = size(n, ax);
  const float v = sz.amount();
  float out = 0;
  switch (sz.kind) {
    case Size::Kind::Fixed:
      out = v;
      break;
    case Size::Kind::Preferred:
      out = std::min(v, a);
      break;
    case Size::Kind::Fraction:
      out = std::isfinite(a) ? a : max_content(n, ax);
      break;
    case Size::Kind::Percent:
      out = std::isfinite(a) ? a * v / 100 : max_content(n, ax);
      break;
    default:
      out = fit_content(a, n, ax);
      break;
  }
  return limits(n, ax).clamp(counted(out));
}

float Pass::cross_axis_size(NodeId id, int ax, Align align, float available, bool scrolls) {
  const Node& n = tree_.nodes[id];
  const float a = at_least_zero(available - margins(n, ax));
  const Size sz = size(n, ax);
  const float v = sz.amount();
  float out = 0;
  switch (sz.kind) {
    case Size::Kind::Fixed:
      out = v;
      break;
    case Size::Kind::Preferred:
      out = std::min(v, a);
      break;
    case Size::Kind::Fraction:
      out = a;
      break;
    case Size::Kind::Percent:
      out = available * v / 100;
      break;
    default: {
      // A known ratio decides the length instead of stretching, unless only the height
      // could have given it.
      const bool ratio_rules = aspect(n) > 0 && (ax == 1 || n.height.kind == Size::Kind::Fixed);
      if (align == Align::Stretch && !ratio_rules) {
        out = a;
      } else if (scrolls) {
        // Not fitted to the viewport: a wider content scrolls across instead of wrapping.
        out = max_content(n, ax);
      } else {
        out = fit_content(a, n, ax);
      }
    }
  }
  return limits(n, ax).clamp(counted(out));
}

}  // namespace tovu_ui::layout
