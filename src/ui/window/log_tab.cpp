#include "ui/window/log_tab.h"

#include <cstring>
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

// One line in monospace, keyed by its text as a label is: made as the label widget makes its
// node, without the widget's copies of the text and the style, for every line in view.
void log_line(const tovu_ui::ui::Ui& row, std::uint64_t index, std::string_view text) {
  // Mixing the text byte by byte was most of a line's own cost.
  thread_local LineKeys keys;
  tovu_ui::ui::NodeBuilder b(row, row.implicit_id(keys.key(index, row.scope, text)));
  b.kind_ = tovu_ui::style::WidgetKind::Label;
  b.access_->role = tovu_ui::widget::roles::kText;
  b.name_view_ = text;
  std::move(b).text(text).show();
}

}  // namespace

tovu_ui::Id LineKeys::key(std::uint64_t row, tovu_ui::Id scope, std::string_view text) {
  if (text.size() > kLongest) return tovu_ui::widget::key_mix(scope, text);
  Slot& slot = slots_[row % kSlots];
  if (slot.made && slot.scope == scope && slot.size == text.size() &&
      std::memcmp(slot.text.data(), text.data(), text.size()) == 0) {
    return slot.key;
  }
  slot.scope = scope;
  slot.key = tovu_ui::widget::key_mix(scope, text);
  slot.size = static_cast<std::uint32_t>(text.size());
  slot.made = true;
  std::memcpy(slot.text.data(), text.data(), text.size());
  return slot.key;
}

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
    std::move(list).show([&](const tovu_ui::ui::Ui& row, std::uint64_t index) {
      log_line(row, index, activity.log[index]);
    });
  });
}

}  // namespace orvik::ui::window::log_tab
