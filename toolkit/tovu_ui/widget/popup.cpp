/*
 * Builds a floating panel in steps: a factory sets the id and the anchor data, begin_show settles
 * whether the panel is open, places it and opens its node, and finish_show moves focus and builds
 * the response after the content has run. The open state lives in the caller's boolean when one is
 * bound and in PopupMemory otherwise. Whether to toggle is decided once per frame under
 * decided_id, so a repeated pass reads back the stored result instead of toggling twice.
 */
#include "tovu_ui/widget/popup.h"

#include "tovu_ui/overlay/placement.h"
#include "tovu_ui/widget/raw_id.h"

namespace tovu_ui::ui {

widget::Popup Ui::popup(const Response& anchor, std::source_location loc) const {
  return widget::Popup::against_widget(*this, scope_child_id(loc), anchor);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {

using Decision = Popup::OpenDecision;
using popup::PopupFocus;
using popup::PopupMemory;

}  // namespace

Id popup::state_id(Id popup) {
  return Id::with(popup, "popup state");
}
Id popup::decided_id(Id popup) {
  return Id::with(popup, "popup opened or closed");
}
Id popup::shown_id(Id popup) {
  return Id::with(popup, "popup shown");
}

Popup Popup::against_widget(Ui ui, Id call_site, const Response& anchor) {
  // The anchor's id is mixed in, so one call site serving several anchors gives each its own
  // popup.
  Id id = ui.implicit_id(raw_id({call_site.value, 1, anchor.id.value}));
  return anchored(std::move(ui), id, anchor);
}

Popup Popup::anchored(Ui ui, Id id, const Response& anchor) {
  Popup p(std::move(ui), id);
  p.anchor = anchor.id;
  p.anchor_rect = anchor.rect.value_or(Rect{});
  p.anchor_clicked = anchor.clicked;
  return p;
}

Popup Popup::against_rect(Ui ui, Id call_site, const Rect& rect) {
  Id id = ui.implicit_id(call_site);
  Popup p(std::move(ui), id);
  p.anchor_rect = rect;
  return p;
}

void Popup::store_open(bool open) {
  if (open_binding) {
    if (*open_binding != open) *open_binding = open;
    return;
  }
  ui.memory<PopupMemory>(popup::state_id(id), [&](PopupMemory& m) {
    m.state = open ? PopupMemory::kOpen : PopupMemory::kClosed;
  });
}

Decision Popup::resolve_open() {
  bool current = false;
  if (open_binding) {
    current = *open_binding;
  } else {
    const bool has_anchor = anchor.has_value();
    current = ui.memory<PopupMemory>(popup::state_id(id), [&](PopupMemory& m) {
      // First use fixes the default: a popup with an anchor starts closed, one without starts
      // open.
      if (m.state == PopupMemory::kUnset)
        m.state = has_anchor ? PopupMemory::kClosed : PopupMemory::kOpen;
      return m.state == PopupMemory::kOpen;
    });
  }
  // The mark is consumed whatever the decision turns out to be.
  const bool dismissed = ui.take_overlay_dismissed(id);
  // A repeated pass skips the block below and keeps current, which already holds what the first
  // pass stored.
  bool next = current;
  if (ui.once_per_frame(popup::decided_id(id))) {
    if (!anchor) {
      next = dismissed ? false : anchor_clicked ? !current : current;
    } else if (dismissed || ui.action_requested(*anchor, access::actions::Collapse{})) {
      // A dismissal outranks the click: with current false and both in one frame the popup stays
      // closed, where the click alone would open it.
      next = false;
    } else if (anchor_clicked) {
      next = !current;
    } else if (ui.action_requested(*anchor, access::actions::Expand{})) {
      next = true;
    }
    store_open(next);
  }
  ui::OpenFlags f = ui.track_open(popup::shown_id(id), next);
  return {f.open, f.opened, f.closed, f.changed_this_frame};
}

std::optional<Popup::Opened> Popup::begin_show() {
  Decision d = resolve_open();
  if (anchor) ui.mark_expandable(*anchor, d.open);
  if (focus == PopupFocus::Trap || restore_focus) {
    // Remembered here, before finish_show moves focus into the panel and replaces it.
    if (d.opened) ui.remember_focus_before(id);
    if (d.closed) ui.restore_focus_after(id);
  }
  if (!d.open) {
    closed_response_ = Response::blank(id);
    closed_response_.changed = d.changed_this_frame;
    return std::nullopt;
  }

  const Vec2 size = ui.previous_overlay_size(id);
  // A zero size on both axes counts as unknown, and the limits from the placement are then left
  // off the style below.
  const bool size_known = size.x != 0 || size.y != 0;
  const overlay::PlacedOverlay placed =
      overlay::place(anchor_rect, ui.viewport(), ui.placement(side, align), size);

  ui.register_overlay(
      overlay::OverlayRecord{anchor, parent, id, false, closes_on_outside_press(), true});

  Vec2 at = placed.position;
  Ui host = ui;
  // In place, the pin counts from the parent's rectangle of the previous frame: a placement at x
  // 120 in a parent starting at x 100 gives 20.
  if (in_place) {
    if (std::optional<frame::PreviousLayout> l = ui.previous_layout(ui.parent_id)) {
      at = at - l->rect.min;
    }
  } else {
    // Pins at the root count from the viewport's corner, which need not be the window's.
    host = ui.at_root();
    at = at - ui.viewport().min;
  }

  ui::NodeBuilder b(host, id);
  b.kind_ = style::WidgetKind::Popup;
  b.layer_ = 3;
  b.senses_.hover = true;
  b.traps_focus = focus == PopupFocus::Trap;
  b.access_->role = role;
  if (name) b.access_->name = std::move(name);
  style::Style s = style::Style::merge(b.style_.read(), style);
  // Set after the merge, so the pin overrides whatever the caller's style holds for it.
  s.pin = style::Pin{style::Anchor::TopLeft, at.x, at.y};
  if (size_known) {
    s.max_width = placed.max_size.x;
    s.max_height = placed.max_size.y;
  }
  b.style_ = std::move(s);
  b.variant_ = variant;
  auto [response, inner] = std::move(b).begin();
  return Opened{std::move(inner), response, d};
}

Response Popup::finish_show(Opened& opened) {
  if (opened.decision.opened && focus != PopupFocus::Keep) ui.focus_into(opened.inner.parent);
  // A close request from the content: closed from now, though the panel built here stays.
  if (ui.take_overlay_dismissed(id)) store_open(false);
  // Reports the decision made before the content ran, so a close request from the content does not
  // count as a change here.
  Response r = opened.response;
  r.changed = opened.decision.changed_this_frame;
  return r;
}

}  // namespace tovu_ui::widget
