#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/icon.h"
#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// Shows one vector icon; named icons are images to assistive software, others are not there.
class IconWidget : public BoundBuilder<IconWidget> {
 public:
  explicit IconWidget(Icon icon) : icon(std::move(icon)) {}
  IconWidget(IconWidget&&) noexcept = default;
  IconWidget& operator=(IconWidget&&) noexcept = default;
  ~IconWidget() { build_if_bound(); }

  IconWidget&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  IconWidget&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  // Width and height both, unless the own style sets them.
  IconWidget&& size(float px) && {
    side = px;
    return std::move(*this);
  }
  template <class F>
  IconWidget&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response show() { return commit(attachment.take_ui("IconWidget", "icon")); }
  Response commit(ui::Ui under);

  style::Style own_style;
  std::optional<std::string> access_name;
  Icon icon;
  std::optional<float> side;
};

}  // namespace tovu_ui::widget
