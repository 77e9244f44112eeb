/*
 * Compares stroke styles by value, dash intervals by content rather than by pointer.
 */
#include "tovu_gfx/display/stroke.h"

#include <algorithm>

namespace tovu_gfx {

bool operator==(const StrokeStyle& p, const StrokeStyle& q) {
  if (!(p.width == q.width && p.miter_limit == q.miter_limit && p.cap == q.cap &&
        p.join == q.join)) {
    return false;
  }
  if (p.dash.has_value() != q.dash.has_value()) return false;
  // The presence test above makes checking p alone enough.
  if (!p.dash) return true;
  if (!(p.dash->offset == q.dash->offset)) return false;
  // Stands in for null intervals, so null equals an empty list.
  static const std::vector<float> none;
  const auto& a = p.dash->intervals ? *p.dash->intervals : none;
  const auto& b = q.dash->intervals ? *q.dash->intervals : none;
  return a == b;
}

}  // namespace tovu_gfx
