#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/layout/size.h"
#include "tovu_ui/style/style.h"
#include "tovu_ui/ui/self_move.h"
#include "tovu_ui/widget/split/splitter.h"

namespace tovu_ui::widget {

class OpenSplit;

// Two panes, side by side or stacked, with a handle between them. The position is a fraction
// of the space or the first pane's size in pixels, kept in memory or in the caller's variable.
class Split {
 public:
  Split(ui::Ui ui, Id id, float* binding, bool fractional);
  Split(const Split&) = default;
  Split& operator=(const Split&) = default;
  Split(Split&&) noexcept = default;
  Split& operator=(Split&& other) noexcept { return ui::move_assign(*this, std::move(other)); }

  template <class F>
  Split&& style(F&& edit) && {
    own_style = std::forward<F>(edit)(std::move(own_style));
    return std::move(*this);
  }
  Split&& handle_name(std::string_view text) && {
    handle_name_ = std::string(text);
    return std::move(*this);
  }
  Split&& variant(style::Variant v) && {
    variant_ = std::move(v);
    return std::move(*this);
  }
  Split&& initial(float p) && {
    initial_ = p;
    return std::move(*this);
  }
  Split&& min_sizes(float first, float second) && {
    min_first = first;
    min_second = second;
    return std::move(*this);
  }
  Split&& stacked(bool s = true) && {
    stacked_ = s;
    return std::move(*this);
  }

  OpenSplit begin() &&;

  style::Style own_style;
  std::string handle_name_ = "Resize panes";
  std::optional<style::Variant> variant_;
  ui::Ui ui;
  std::optional<float> initial_;
  Id id;
  float* binding = nullptr;
  float min_first = 24;
  float min_second = 24;
  bool fractional = true;
  bool stacked_ = false;
};

class OpenSplit {
 public:
  // The second pane's Ui; the first call builds the handle and opens the pane.
  const ui::Ui& second();
  Response end() &&;

  std::string handle_name;
  ui::Ui split_ui;
  ui::Ui first;
  Response response;
  std::optional<ui::Ui> second_;
  layout::Size second_size;
  Id id;
  split::HandleValue value;
  float min_second = 24;
  bool stacked = false;
};

}  // namespace tovu_ui::widget
