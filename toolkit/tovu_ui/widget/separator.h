#pragma once

#include <optional>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// A rule across its parent; its kind, and so its look, follows the parent's flow.
class Separator : public BoundBuilder<Separator> {
 public:
  Separator() = default;
  Separator(Separator&&) noexcept = default;
  Separator& operator=(Separator&&) noexcept = default;
  ~Separator() { build_if_bound(); }

  Separator&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  template <class F>
  Separator&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response commit(ui::Ui under);

  style::Style own_style;
};

}  // namespace tovu_ui::widget
