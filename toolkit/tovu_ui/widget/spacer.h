#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// Whether the Ui's parent stacks its children vertically (any flow but a row); stops when no
// pass is in progress.
bool parent_stacks_vertically(const ui::Ui& under);

// Empty space along the parent's flow: a share of the free space, or a fixed length.
class Spacer : public BoundBuilder<Spacer> {
 public:
  struct Flexible {
    float weight = 1;
  };
  struct Fixed {
    float pixels = 0;
  };
  using Length = std::variant<Flexible, Fixed>;

  explicit Spacer(Length length) : length(length) {}
  Spacer(Spacer&&) noexcept = default;
  Spacer& operator=(Spacer&&) noexcept = default;
  ~Spacer() { build_if_bound(); }

  Spacer&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  template <class F>
  Spacer&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response commit(ui::Ui under);

  style::Style own_style;
  Length length;
};

}  // namespace tovu_ui::widget
