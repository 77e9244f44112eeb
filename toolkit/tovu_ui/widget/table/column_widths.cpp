/*
 * Computes column widths in two passes over the columns. The first gives each column a width from
 * the user's drag or its own rule, with 0 standing in for fill columns; the second adds up what
 * the others use and divides the rest among the fill columns by weight. Nothing is kept between
 * calls.
 */
#include "tovu_ui/widget/table/column_widths.h"

#include <fmt/core.h>

#include <cmath>

#include "tovu_ui/stop.h"

namespace tovu_ui::widget::table {

namespace {

using Kind = ColumnWidth::Kind;

// Stops the program on a list shorter than the columns. Content widths are looked up just for
// fit-content columns without a dragged width.
template <class T>
const T& at(std::span<const T> list, std::size_t i, const char* what) {
  if (i >= list.size()) {
    stop_program(fmt::format("column widths: {} index {} out of range for {} entries", what, i,
                             list.size()));
  }
  return list[i];
}

// A fill column the user has dragged no longer shares: its width counts as used space.
bool shares(const Column& c, const std::optional<float>& user) {
  return c.width.kind == Kind::Fill && !user && c.width.a > 0;
}

}  // namespace

std::vector<float> resolve_widths(std::span<const Column> columns,
                                  std::span<const std::optional<float>> user_widths,
                                  std::span<const float> content_widths, float available) {
  std::vector<float> widths;
  resolve_widths_into(widths, columns, user_widths, content_widths, available);
  return widths;
}

void resolve_widths_into(std::vector<float>& widths, std::span<const Column> columns,
                         std::span<const std::optional<float>> user_widths,
                         std::span<const float> content_widths, float available) {
  // An infinite or NaN width would spread into the percent and fill results, so it counts as 0.
  available = std::isfinite(available) ? std::fmax(available, 0.0f) : 0.0f;
  widths.clear();
  widths.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnWidth& w = columns[i].width;
    const std::optional<float>& user = at(user_widths, i, "user width");
    if (user) {
      widths.push_back(std::fmax(*user, w.b));
      continue;
    }
    switch (w.kind) {
      case Kind::Fixed:
        widths.push_back(std::fmax(w.a, 0.0f));
        break;
      case Kind::Preferred:
        // The minimum is applied last and beats the available width: 200 preferred with 150
        // available and a minimum of 180 gives 180.
        widths.push_back(std::fmax(std::fmin(std::fmax(w.a, 0.0f), available), w.b));
        break;
      case Kind::FitContent:
        widths.push_back(std::fmax(at(content_widths, i, "content width"), w.b));
        break;
      case Kind::Fill:
        widths.push_back(0);
        break;
      case Kind::Percent:
        // A percentage is of the whole available width, not of what other columns leave: 25 of 400
        // is 100.
        widths.push_back(w.a * available / 100);
        break;
    }
  }
  if (columns.empty()) return;

  float weight = -0.0f;
  float used = -0.0f;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (shares(columns[i], user_widths[i])) {
      weight += columns[i].width.a;
    } else {
      used += widths[i];
    }
  }
  // No column shares, so there is nothing to divide and no weight to divide by.
  if (!(weight > 0)) return;
  const float remaining = std::fmax(available - used, 0.0f);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!shares(columns[i], user_widths[i])) continue;
    // With 400 available, 100 used and weights 1 and 2, the shares are 100 and 200. A minimum of
    // 150 on the first raises it alone; the second stays at 200 and the total exceeds the
    // available width.
    widths[i] = std::fmax(remaining * columns[i].width.a / weight, columns[i].width.b);
  }
}

}  // namespace tovu_ui::widget::table
