/*
 * Opens the node shared by rows, columns and grids: the direction picks the widget kind, the
 * collected settings move into a node builder, and begin yields the response with the Ui for the
 * children.
 */
#include "tovu_ui/widget/container.h"

#include "tovu_ui/widget/grid.h"

namespace tovu_ui::widget {

template <class Self>
OpenedContainer ContainerBuilder<Self>::open_node() {
  ui::NodeBuilder b(ui, id);
  // Row 12, column 13, grid 15: the container kinds follow the flow's number.
  b.kind_ =
      static_cast<style::WidgetKind::Builtin>(style::WidgetKind::Row + static_cast<int>(direction));
  b.senses_ = senses_;
  // From here the settings are moved out, so a builder is good for one opening.
  b.style_ = std::move(own_style);
  b.variant_ = std::move(variant_);
  b.access_->name = std::move(access_name);
  b.layer_ = layer_;
  b.grid_tracks = std::move(grid_tracks);
  auto [response, inside] = std::move(b).begin();
  return {response, std::move(inside)};
}

// The template's body is visible only in this file, so a further builder type needs its own line
// here to link.
template class ContainerBuilder<Container>;
template class ContainerBuilder<Grid>;

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Container Ui::row(std::source_location loc) const {
  return widget::Container(*this, counted_id(loc), style::Direction::Row);
}

widget::Container Ui::column(std::source_location loc) const {
  return widget::Container(*this, counted_id(loc), style::Direction::Column);
}

}  // namespace tovu_ui::ui
