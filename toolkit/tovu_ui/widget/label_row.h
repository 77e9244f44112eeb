#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// A caption in front of a control, both in one row node; without a caption the control is
// built where it would be without the row.
struct LabelRow {
  // `content` builds the control with the Ui it is given and returns what the caller reports
  // (the control's response). The row takes `row_id`; `across` is its cross-axis alignment.
  template <class F>
  static auto show(Id row_id, style::Align across, const ui::Ui& under,
                   std::optional<std::string> label, F&& content) {
    if (!label) return std::forward<F>(content)(under);
    ui::Ui inside = open(row_id, across, under, std::move(*label));
    return std::forward<F>(content)(inside);
  }

  // The row node and its caption; the Ui for the control after it.
  static ui::Ui open(Id row_id, style::Align across, const ui::Ui& under, std::string label);
};

}  // namespace tovu_ui::widget
