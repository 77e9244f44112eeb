#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// A node the caller draws itself: `node` hands out its builder, the caller adds a paint
// callback or a drawing and commits it.
class CanvasWidget {
 public:
  CanvasWidget(ui::Ui ui, Id id) : ui(std::move(ui)), id(id) {}

  CanvasWidget&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  CanvasWidget&& senses(Senses s) && {
    senses_ = s;
    return std::move(*this);
  }
  template <class F>
  CanvasWidget&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  ui::NodeBuilder node() &&;

  style::Style own_style;
  std::optional<std::string> access_name;
  ui::Ui ui;
  Id id;
  Senses senses_;
};

}  // namespace tovu_ui::widget
