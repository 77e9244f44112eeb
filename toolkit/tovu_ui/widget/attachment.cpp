/*
 * Holds a builder's link to its Ui, with the emptied optional marking a builder that has nothing
 * left to build. attach fills it and take_ui empties it for the commit that follows. During that
 * commit resolve_id settles the widget's id, and show_tooltip uses up the tooltip once there is a
 * response to hang it on.
 */
#include "tovu_ui/widget/attachment.h"

#include <fmt/format.h>

#include "tovu_ui/stop.h"
#include "tovu_ui/widget/tooltip.h"

namespace tovu_ui::widget {

Attachment::Attachment(Attachment&& other) noexcept
    : call_site(other.call_site),
      explicit_id(other.explicit_id),
      tooltip(std::move(other.tooltip)),
      tooltip_view(std::exchange(other.tooltip_view, std::nullopt)),
      ui(std::exchange(other.ui, std::nullopt)) {
  // A moved-from optional still counts as set, so without this reset has_tooltip would stay true
  // on the source.
  other.tooltip.reset();
}

Attachment& Attachment::operator=(Attachment&& other) noexcept {
  if (this != &other) {
    call_site = other.call_site;
    explicit_id = other.explicit_id;
    tooltip = std::exchange(other.tooltip, std::nullopt);
    tooltip_view = std::exchange(other.tooltip_view, std::nullopt);
    ui = std::exchange(other.ui, std::nullopt);
  }
  return *this;
}

void Attachment::attach(ui::Ui bound, std::optional<Id> site) {
  ui.reset();
  ui.emplace(std::move(bound));
  call_site = site;
}

ui::Ui Attachment::take_ui(std::string_view type_name, std::string_view method_name) {
  if (!ui) {
    stop_program(fmt::format("{}::show needs a Ui, use ui.{} or ui.add", type_name, method_name));
  }
  ui::Ui taken = std::move(*ui);
  ui.reset();
  return taken;
}

Id Attachment::resolve_id(const ui::Ui& under, std::string_view key, bool mix) const {
  // This skips implicit_id, so the same explicit id given twice yields the same id twice.
  if (explicit_id) return *explicit_id;
  Id base = call_site ? (mix ? key_mix(*call_site, key) : *call_site) : key_mix(under.scope, key);
  return under.implicit_id(base);
}

void Attachment::show_tooltip(const ui::Ui& under, const Response& response) {
  if (tooltip) {
    Tooltip(*tooltip, under, response).handle();
  } else if (tooltip_view) {
    Tooltip(*tooltip_view, under, response).handle();
  }
  tooltip.reset();
  tooltip_view.reset();
}

}  // namespace tovu_ui::widget
