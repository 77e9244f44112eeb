/*
 * Shows a dialog panel over a full-window scrim while the caller's boolean is true. begin_show
 * first settles closing, from a scrim click or a dismissal, then tracks the open state and either
 * returns nothing and leaves a blank response, or builds the scrim and the panel and hands back
 * the panel's Ui for the content. finish_show has to follow the content: it moves focus in when
 * the dialog has just opened and takes a close request made from inside. Both work on the dialog's
 * id and the caller's boolean.
 */
#include "tovu_ui/widget/modal.h"

#include "tovu_ui/widget/heading.h"

namespace tovu_ui::ui {

widget::Modal Ui::modal(bool& open, std::source_location loc) const {
  return widget::Modal(*this, scope_child_id(loc), open);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

Id modal::scrim_id(Id modal) {
  return Id::with(modal, "scrim");
}

style::Style modal::dialog_style(style::Anchor anchor, bool full_width, const Rect& viewport,
                                 float margin, const style::Style& own) {
  style::Style s;
  // A viewport 800 wide with a margin of 16 limits the panel to 768; full_width lifts that to 800.
  s.max_width = viewport.width() - 2 * margin;
  s.max_height = viewport.height() - 2 * margin;
  s.pin = style::Pin{anchor, 0, 0};
  if (full_width) {
    s.max_width = viewport.width();
    s.width = layout::Size::percent(100);
  }
  return style::Style::merge(std::move(s), own);
}

Modal::Modal(Ui ui_in, Id call_site, bool& open_in)
    : ui(std::move(ui_in)), open(&open_in), id(ui.implicit_id(call_site)) {}

std::optional<Modal::Opened> Modal::begin_show() {
  const Id scrim = modal::scrim_id(id);
  // Asks by id before the scrim is built in this pass, so a click closes the dialog without
  // building it once more.
  const bool scrim_clicked = close_on_scrim_click && ui.is_clicked(scrim);
  const bool dismissed = ui.take_overlay_dismissed(id);
  // Once per frame: a second pass must not close a dialog the caller opened again.
  if ((scrim_clicked || dismissed) && *open && ui.once_per_frame(Id::with(id, "modal closed"))) {
    *open = false;
  }
  const ui::OpenFlags f = ui.track_open(Id::with(id, "modal shown"), *open);
  // The focus must be noted before the dialog takes it, or closing would have no earlier focus to
  // return to.
  if (f.opened) ui.remember_focus_before(id);
  if (f.closed) ui.restore_focus_after(id);
  if (!f.open) {
    closed_response_ = Response::blank(id);
    closed_response_.changed = f.changed_this_frame;
    return std::nullopt;
  }

  ui.register_overlay(
      overlay::OverlayRecord{std::nullopt, std::nullopt, id, true, false, close_on_escape});
  const Ui root = ui.at_root();
  {
    ui::NodeBuilder b(root, scrim);
    b.kind_ = style::WidgetKind::Scrim;
    b.layer_ = 3;
    b.senses_.click = b.senses_.hover = true;
    b.style_->pin = style::Pin{style::Anchor::TopLeft, 0, 0};
    b.style_->width = layout::Size::percent(100);
    b.style_->height = layout::Size::percent(100);
    std::move(b).show();
  }
  const float margin = ui.placement(overlay::Side::Below, overlay::Align::Start).margin;
  ui::NodeBuilder b(root, id);
  b.kind_ = style::WidgetKind::Modal;
  b.layer_ = 3;
  b.senses_.hover = true;
  b.traps_focus = true;
  b.access_->role = access::AccessRole::Dialog;
  if (name) {
    b.access_->name = *name;
  } else if (title) {
    b.access_->name = *title;
  }
  b.access_->modal = true;
  b.style_ = modal::dialog_style(anchor, full_width, ui.viewport(), margin, style);
  auto [response, inner] = std::move(b).begin();
  // Moves the title out, so it must come after the access name was copied from it.
  if (title) inner.heading(std::move(*title)).level(1);
  return Opened{std::move(inner), response, f.opened, f.changed_this_frame};
}

Response Modal::finish_show(Opened& opened) {
  if (opened.opened_now) ui.focus_into(opened.inner.parent);
  // A close request from inside: the panel built here stays, the next frame builds nothing.
  if (ui.take_overlay_dismissed(id)) *open = false;
  Response r = opened.response;
  r.changed = opened.changed_this_frame;
  return r;
}

}  // namespace tovu_ui::widget
