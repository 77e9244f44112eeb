#include "ui/window/log_tab.h"

#include <string>
#include <string_view>

#include "tovu_core/color/srgb.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/virtual_list.h"

namespace orvik::ui::window::log_tab {

namespace {

using tovu_core::color::Color;
using tovu_ui::layout::Size;

constexpr float kRowHeight = 18;

}  // namespace

void show(const tovu_ui::ui::Ui& ui, const app::App& app, std::uint64_t seen) {
  const app::Activity& activity = app.activity;
  // Builders set in place: a chained call would move the whole builder at every step.
  tovu_ui::widget::Container panel = ui.column();
  panel.own_style.width = Size::fraction(1);
  panel.own_style.height = Size::fraction(1);
  panel.own_style.gap = 8;
  panel.own_style.padding = {10, 14, 10, 14};
  panel.own_style.background = tovu_gfx::Paint::solid(Color::from_rgba8(20, 20, 22, 255));
  std::move(panel).show([&](tovu_ui::ui::Ui& column) {
    if (activity.log.empty()) {
      column.label("Empty.").muted();
      return;
    }
    // Keyed by the column, so the scroll position outlives visits of the tab.
    const tovu_ui::Id list_id = tovu_ui::Id::with(column.parent_id, "log");
    tovu_ui::widget::VirtualList list = column.virtual_list(activity.log.size());
    list.source.list = list_id;
    list.area.id = list_id;
    list.source.fixed_height = kRowHeight;
    list.area.name_.emplace("App log");
    if (activity.changes != seen) {
      tovu_ui::widget::virtual_list::request_row(column, list_id, activity.log.size() - 1);
    }
    list.area.axes_ = tovu_ui::widget::ScrollAxes::Both;
    list.area.own_style.width = Size::fraction(1);
    list.area.own_style.height = Size::fraction(1);
    // The lines' font, set once for the list: its lines inherit it with no style of their own,
    // and nothing else in the list shows text.
    list.area.own_style.font_size = 12;
    list.area.own_style.font_family.emplace(tovu_text::collection::GenericFamily::Monospace);
    // A line is its row: the row carries the text.
    tovu_ui::widget::OpenVirtualList open = std::move(list).begin();
    for (const std::uint64_t index : open.rows()) open.text_row(index, activity.log[index]);
    std::move(open).end();
  });
}

}  // namespace orvik::ui::window::log_tab
