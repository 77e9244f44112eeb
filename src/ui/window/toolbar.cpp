#include "ui/window/toolbar.h"

#include <cmath>

#include "tovu_core/color/srgb.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/display/shape.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/spacer.h"
#include "tovu_ui/widget/text_input.h"
#include "ui/icons.h"
#include "ui/play_button.h"
#include "ui/theme.h"
#include "ui/window/window.h"

namespace orvik::ui::window::toolbar {

namespace {

using tovu_core::color::Color;
using tovu_ui::layout::Size;
using tovu_ui::ui::Ui;

constexpr Color kDividerColor = theme::palette::kChromeBorder;
constexpr Color kLogShownColor = theme::palette::kChromeRaised;

void divider_node(const Ui& ui) {
  // Set on the node in place: the canvas builder's chained calls would move its style each time.
  tovu_ui::ui::NodeBuilder b = ui.canvas().node();
  b.style_->width = Size::fixed(9);
  b.style_->height = Size::fixed(18);
  // Drawn before the node is committed, so it takes the in-place route.
  icons::show_drawn(std::move(b),
                    [](tovu_gfx::Canvas& canvas, tovu_core::geom::Rect rect,
                       const tovu_ui::Response&) { divider(canvas, rect.width(), rect.height()); });
}

// A muted button with its name and tooltip, set in place: a chained call's result would be
// moved into a second button. True when clicked.
bool muted_button(tovu_ui::widget::Button button, std::string_view name, std::string_view tooltip) {
  button.variant.emplace("muted");
  button.access_name.emplace(name);
  if (!tooltip.empty()) button.attachment.tooltip_view = tooltip;
  return button.clicked();
}

void play(const Ui& ui, Window& window) {
  play_button::Offer offer = play_button::play(window.app, loaded(window.app, window.selected));
  // Set in place: a chained call's result would be moved into a second button.
  tovu_ui::widget::Button button = ui.button(offer.label);
  button.variant.emplace("primary");
  button.enabled_ = offer.click.has_value();
  button.own_style.width = Size::fixed(112);
  if (!offer.tooltip.empty()) button.attachment.tooltip_view = offer.tooltip;
  if (button.clicked() && offer.click) window.click(std::move(*offer.click));
}

}  // namespace

const instances::Instance* loaded(const app::App& app, const std::optional<std::string>& name) {
  if (!name) return nullptr;
  for (const auto& entry : app.library.instances) {
    if (entry.has_value() && entry->name.as_str() == *name) return &*entry;
  }
  return nullptr;
}

void divider(tovu_gfx::Canvas& canvas, float width, float height) {
  if (!(width > 0) || !(height > 0)) return;
  const float x = std::floor(width / 2);
  canvas.fill(tovu_gfx::Paint::solid(kDividerColor),
              tovu_gfx::Shape{tovu_core::geom::Rect::from_xywh(x, 0, 1, height)});
}

void show(const Ui& ui, Window& window) {
  play(ui, window);
  divider_node(ui);
  if (muted_button(ui.button("New\u2026"), "New instance", "New instance  Ctrl+N")) {
    window.dialog = dialogs::Dialog::new_instance(window.app.catalog);
  }
  if (muted_button(ui.button("Add existing\u2026"), "Add existing", "Add an existing GD folder")) {
    window.app.library.refresh_found(window.app.play.environment.steam_install());
    window.dialog = dialogs::Dialog{dialogs::AddExisting{}};
  }
  if (muted_button(ui.button("Settings\u2026"), "Settings", {})) {
    window.dialog = dialogs::Dialog{dialogs::Settings{}};
  }
  ui.spacer();
  ui.text_input(window.filter)
      .name_view("Search instances")
      .placeholder("Filter  Ctrl+F")
      .width(Size::fixed(220))
      .with_id(kFilterId);
  divider_node(ui);
  tovu_ui::widget::Button log = ui.button("Log");
  log.variant.emplace("muted");
  log.access_name.emplace("App log");
  if (window.show_log) log.own_style.background = tovu_gfx::Paint::solid(kLogShownColor);
  // A frame built twice sees the click in both passes: it switches once.
  if (log.clicked() && ui.once_per_frame(tovu_ui::Id::with(ui.parent_id, "log switch"))) {
    window.show_log = !window.show_log;
  }
}

}  // namespace orvik::ui::window::toolbar
