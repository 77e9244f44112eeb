#include "ui/window/title_bar.h"

#include <fmt/format.h>

#include <variant>

#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/display/shape.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/image_widget.h"
#include "tovu_ui/widget/label.h"
#include "ui/theme.h"
#include "ui/window/window.h"

namespace orvik::ui::window::title_bar {

namespace {

using tovu_core::color::Color;
using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

constexpr Color kTitleText = theme::palette::kChromeMuted;
constexpr Color kButtonHover = theme::palette::kChromeHover;
constexpr Color kButtonPressed = theme::palette::kChromePressed;
constexpr Color kCloseRed = theme::palette::kCloseRed;
constexpr Color kIconColor = theme::palette::kChromeText;
constexpr float kIconSide = 14;

tovu_ui::Senses clicks_and_drags() {
  tovu_ui::Senses s;
  s.click = s.drag = s.hover = s.focus = true;
  return s;
}

tovu_ui::Senses clicks_only() {
  tovu_ui::Senses s;
  s.click = s.hover = s.focus = true;
  return s;
}

// The close button's tint is red; the others share the grey ones. Drawn before the node is
// committed, so it takes the in-place route.
tovu_ui::Response button_node(const Ui& ui, std::string_view name, icons::Icon icon, bool closes) {
  // Set on the node in place: the canvas builder's chained calls would move its style each time.
  tovu_ui::ui::NodeBuilder b = ui.canvas().node();
  b.senses_ = clicks_only();
  b.access_->name.emplace(name);
  b.style_->width = Size::fixed(46);
  b.style_->height = Size::fixed(34);
  // Tab reaches them, Close among them: the ring says which one Space would press.
  b.style_->focus = icons::button_focus(ui);
  return icons::show_drawn(std::move(b), [&](tovu_gfx::Canvas& canvas, tovu_core::geom::Rect rect,
                                             const tovu_ui::Response& response) {
    icons::with_outlines(ui.context, [&](icons::Outlines& kept) {
      window_button(canvas, kept, icon, closes ? kCloseRed : kButtonHover,
                    closes ? kCloseRed : kButtonPressed, rect, response);
    });
  });
}

// The window's picture as the image widget shows it, drawn before the node is committed so it
// takes the in-place route.
void picture(const Ui& ui, const tovu_gfx::Image& image) {
  tovu_ui::ui::NodeBuilder b = ui.canvas().node();
  b.kind_ = tovu_ui::style::WidgetKind::Image;
  b.access_->role = tovu_ui::access::AccessRole::Image;
  b.access_->name.emplace("Orvik");
  b.style_->width = Size::fixed(16);
  b.style_->height = Size::fixed(16);
  icons::show_drawn(std::move(b), [&](tovu_gfx::Canvas& canvas, tovu_core::geom::Rect area,
                                      const tovu_ui::Response&) {
    tovu_ui::widget::paint_image(canvas, image, area.size(), 0, tovu_ui::widget::ImageFit::Contain);
  });
}

}  // namespace

void window_button(tovu_gfx::Canvas& canvas, icons::Outlines& kept, icons::Icon icon, Color hover,
                   Color pressed, tovu_core::geom::Rect rect, const tovu_ui::Response& response) {
  const float w = rect.width(), h = rect.height();
  const tovu_core::geom::Rect whole = tovu_core::geom::Rect::from_xywh(0, 0, w, h);
  if (response.pressed) {
    canvas.fill(tovu_gfx::Paint::solid(pressed), tovu_gfx::Shape{whole});
  } else if (response.hovered) {
    canvas.fill(tovu_gfx::Paint::solid(hover), tovu_gfx::Shape{whole});
  }
  const bool white = icon == icons::Icon::Close && response.hovered;
  icons::draw(icon, kept, canvas, white ? Color::rgb(1, 1, 1) : kIconColor, (w - kIconSide) / 2,
              (h - kIconSide) / 2, kIconSide);
}

void update_button(const Ui& ui, const app::App& app) {
  if (const auto* installing = std::get_if<app::Updater::Installing>(&app.updater.state)) {
    ui.label(fmt::format("Updating to {}\u2026", installing->version.fmt())).muted().font_size(12);
  }
}

void window_buttons(const Ui& ui) {
  // Styled in place: a chained style call would move the whole style twice.
  tovu_ui::widget::Container buttons = ui.row();
  buttons.own_style.gap = 0;
  std::move(buttons).show([](Ui& row) {
    if (button_node(row, "Minimize", icons::Icon::Minimize, false).clicked) {
      row.set_minimized(true);
    }
    const bool maximized = row.window_state().maximized;
    if (button_node(row, maximized ? "Restore" : "Maximize",
                    maximized ? icons::Icon::Restore : icons::Icon::Maximize, false)
            .clicked) {
      row.toggle_maximized();
    }
    if (button_node(row, "Close", icons::Icon::Close, true).clicked) {
      row.quit();
    }
  });
}

void show(const Ui& ui, Window& window, bool keep_native_buttons) {
  tovu_ui::widget::Container title = ui.row();
  title.own_style.width = Size::fraction(1);
  title.own_style.min_height = 34;
  title.own_style.gap = 8;
  title.own_style.padding = {0, keep_native_buttons ? 8.0f : 0.0f, 0,
                             keep_native_buttons ? 80.0f : 10.0f};
  title.own_style.align_items = Align::Center;
  title.senses_ = clicks_and_drags();
  const tovu_ui::Response bar = std::move(title).show([&](Ui& row) {
    picture(row, window.title_image);
    {
      // Styled in place: a style callback would move the whole style in and out.
      tovu_ui::widget::Label title_text = row.label(kTitle);
      title_text.wrap = false;
      Style& s = title_text.own_style;
      s.font_size = 12;
      s.max_lines = 1;
      s.ellipsis = true;
      s.text_paint = tovu_gfx::Paint::solid(kTitleText);
      s.font_weight = 500;
      s.width = Size::fraction(1);
    }
    update_button(row, window.app);
    if (!keep_native_buttons) window_buttons(row);
  });
  if (bar.double_clicked) {
    ui.toggle_maximized();
  } else if (bar.drag_started) {
    ui.drag_window();
  }
}

}  // namespace orvik::ui::window::title_bar
