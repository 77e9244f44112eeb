#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// A container node opened for its children.
struct OpenedContainer {
  Response response;
  ui::Ui ui;  // adds inside the container until its parent Ui adds again
};

// What a content callback made, beside the container's response.
template <class R>
struct ShownContainer {
  R value;
  Response response;
};

// What rows, columns and grids share. Open builders carry their Ui and id and build only when
// opened; dropped unopened, they add nothing.
template <class Self>
class ContainerBuilder {
 public:
  template <class F>
  Self&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return self();
  }
  Self&& name(std::string_view text) && {
    access_name.emplace(text);
    return self();
  }
  Self&& variant(style::Variant v) && {
    variant_.emplace(std::move(v));
    return self();
  }
  Self&& senses(Senses s) && {
    senses_ = s;
    return self();
  }
  // An explicit paint and hit-test layer; 255 takes the parent's.
  Self&& layer(std::uint8_t l) && {
    layer_ = l;
    return self();
  }

  // Runs `content` inside the opened container; the child Ui goes with the callback.
  template <class F>
  auto show(F&& content) && {
    OpenedContainer opened = std::move(self()).begin();
    using R = std::invoke_result_t<F, ui::Ui&>;
    if constexpr (std::is_void_v<R>) {
      std::forward<F>(content)(opened.ui);
      return opened.response;
    } else {
      R value = std::forward<F>(content)(opened.ui);
      return ShownContainer<R>{std::move(value), opened.response};
    }
  }

  style::Style own_style;
  std::optional<std::string> access_name;
  std::optional<layout::GridTracks> grid_tracks;
  std::optional<style::Variant> variant_;
  ui::Ui ui;
  Id id;
  Senses senses_;
  style::Direction direction;
  std::uint8_t layer_ = ui::NodeBuilder::kParentLayer;

 protected:
  ContainerBuilder(ui::Ui ui, Id id, style::Direction direction)
      : ui(std::move(ui)), id(id), direction(direction) {}
  Self&& self() { return std::move(static_cast<Self&>(*this)); }
  // Commits the node with everything set so far.
  OpenedContainer open_node();
};

// A row or a column of widgets.
class Container : public ContainerBuilder<Container> {
 public:
  Container(ui::Ui ui, Id id, style::Direction direction)
      : ContainerBuilder(std::move(ui), id, direction) {}
  OpenedContainer begin() && { return open_node(); }
};

extern template class ContainerBuilder<Container>;

}  // namespace tovu_ui::widget
