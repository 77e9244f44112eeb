#include "ui/window/log_tab.h"

#include <string>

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
using tovu_ui::style::Style;

constexpr float kRowHeight = 18;

}  // namespace

void show(const tovu_ui::ui::Ui& ui, const app::App& app, std::uint64_t seen) {
  const app::Activity& activity = app.activity;
  ui.column()
      .style([](Style s) {
        s.width = Size::fraction(1);
        s.height = Size::fraction(1);
        s.gap = 8;
        s.padding = {10, 14, 10, 14};
        s.background = tovu_gfx::Paint::solid(Color::from_rgba8(20, 20, 22, 255));
        return s;
      })
      .show([&](tovu_ui::ui::Ui& column) {
        if (activity.log.empty()) {
          column.label("Empty.").muted();
          return;
        }
        // Keyed by the column, so the scroll position outlives visits of the tab.
        const tovu_ui::Id list_id = tovu_ui::Id::with(column.parent_id, "log");
        tovu_ui::widget::VirtualList list = column.virtual_list(activity.log.size())
                                                .id(list_id)
                                                .row_height(kRowHeight)
                                                .name("App log");
        if (activity.changes != seen) {
          tovu_ui::widget::virtual_list::request_row(column, list_id, activity.log.size() - 1);
        }
        list.area.axes_ = tovu_ui::widget::ScrollAxes::Both;
        list.area.own_style.width = Size::fraction(1);
        list.area.own_style.height = Size::fraction(1);
        std::move(list).show([&](const tovu_ui::ui::Ui& row, std::uint64_t index) {
          row.label(activity.log[index]).font_size(12).style([](Style s) {
            s.font_family.emplace(tovu_text::collection::GenericFamily::Monospace);
            return s;
          });
        });
      });
}

}  // namespace orvik::ui::window::log_tab
