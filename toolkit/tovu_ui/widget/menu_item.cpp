/*
 * Builds one menu row and carries out its activation. commit settles whether a shortcut or a click
 * activated the item and updates the mark before it draws the row, so the row shows the new state.
 * After drawing it passes focus to a newly hovered item, shows the submenu and closes the menu
 * chain if the pick calls for it. PanelRecord carries facts through one build, while LevelMemory
 * holds the open item and the pointer's focus between frames. A dry run ends after the mark step:
 * it runs a submenu's content but draws no row.
 */
#include "tovu_ui/widget/menu_item.h"

#include <algorithm>

#include "tovu_ui/widget/collapsing.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/menu.h"
#include "tovu_ui/widget/menu/build_state.h"
#include "tovu_ui/widget/menu/keys.h"
#include "tovu_ui/widget/menu/level.h"
#include "tovu_ui/widget/menu_item/mark.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::ui {

widget::MenuItem Ui::menu_item(std::string_view label, std::source_location loc) const {
  return widget::MenuItem(label).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {

using menu::build_state::ItemInfo;
using menu::build_state::PanelRecord;
using menu::level::LevelMemory;
using menu_item::Check;
using menu_item::Radio;

constexpr auto kMenuItemRole = access::AccessRole::MenuItem;
constexpr std::size_t kToggled = 0;  // the access node's toggled state

// What an item needs of the panel it is built in.
struct PanelView {
  Id menu;
  bool dry_run = false;
  bool marks_last_frame = false;
  bool submenu_open = false;
};

Senses row_senses(bool enabled) {
  Senses s;
  s.hover = true;
  // A disabled row still senses hover, but takes neither clicks nor focus.
  s.click = s.focus = enabled;
  return s;
}

// The item's rectangles grown by the smallest spacing step and a border, for its submenu.
Response grown(const ui::Ui& ui, Response r) {
  const style::ThemeTokens t = ui.tokens();
  const float d = t.space_xs + t.border_width;
  const Vec2 by{d, d};
  if (r.rect) r.rect = Rect{r.rect->min - by, r.rect->max + by};
  if (r.bounds) r.bounds = Rect{r.bounds->min - by, r.bounds->max + by};
  return r;
}

// The outermost menu of the chain the menu belongs to.
Id root_menu(const ui::Ui& ui, Id menu) {
  return read_state(ui.context, "a menu item", [&](StateView s) {
    const std::span<const overlay::OverlayRecord> records = s.overlay_records();
    Id at = menu;
    // The loop is bounded by the number of records, so parents that form a cycle cannot hang it;
    // two records allow at most three rounds.
    for (std::size_t steps = 0; steps <= records.size(); ++steps) {
      auto it = std::find_if(records.begin(), records.end(),
                             [&](const overlay::OverlayRecord& r) { return r.id == at; });
      if (it == records.end() || !it->parent) break;
      at = *it->parent;
    }
    return at;
  });
}

}  // namespace

Response MenuItem::commit(ui::Ui under) {
  release_ui();
  const std::string label = std::move(label_);
  const Id id = attachment.resolve_id(under, label, true);

  const bool has_shortcut = shortcut_.has_value();
  const std::optional<PanelView> panel = menu::build_state::with_panel(under, [&](PanelRecord& r) {
    // A disabled item's shortcut counts too: its menu keeps being run while closed.
    if (has_shortcut) r.shortcut_count += 1;
    return PanelView{r.menu, r.dry_run, r.marks_last_frame, r.submenu_open};
  });
  const bool dry = panel && panel->dry_run;
  const bool has_submenu = submenu_.has_value();

  bool activated = false;
  // Tried in a dry run too; the click below is not, as a dry run draws no row to click.
  if (shortcut_ && enabled_) activated = under.shortcut(*shortcut_);
  if (!dry && !activated && enabled_) {
    Senses s;
    s.click = s.hover = s.focus = true;
    // Asks by id before the row is built, so a check flipped by this click is drawn flipped in the
    // same pass.
    activated = read_state(under.context, "a menu item",
                           [&](StateView state) { return state.answered(id, s).clicked; });
  }

  bool clicked = activated;
  bool changed = false;
  bool drawn = false;
  if (mark_) {
    if (Check* check = std::get_if<Check>(&*mark_)) {
      if (activated && enabled_) {
        // A later pass of the frame can find the same activation again; without the guard it would
        // flip the value back.
        if (under.once_per_frame(key_mix(id, "menu check flipped"))) *check->value = !*check->value;
        changed = true;
      }
      drawn = *check->value;
    } else {
      Radio& radio = std::get<Radio>(*mark_);
      drawn = radio.selected;
      if (activated) {
        const bool selected = radio.selected;
        // Holds the selection as the frame's first activated pass saw it. Picking an unselected
        // item stores false; once select has run, a second pass may see selected as true, yet
        // was_selected stays false.
        const bool was_selected = decide_once_per_frame<bool>(
            under, key_mix(id, "menu radio was picked"), [selected] { return selected; });
        const bool first_report = under.once_per_frame(key_mix(id, "menu radio reported"));
        if (radio.select) std::exchange(radio.select, nullptr)();
        // Siblings built earlier in this pass were drawn with the old selection, so the pass is to
        // be discarded.
        if (!was_selected && first_report) under.request_discard();
        drawn = true;
        clicked = first_report;
        changed = first_report && !was_selected;
      }
    }
  }

  if (dry) {
    // Runs the nested items against the same panel record, so their shortcuts are tried and
    // counted as well.
    if (submenu_) (*submenu_)(under);
    Response r = Response::blank(id);
    r.clicked = clicked;
    r.changed = changed;
    return r;
  }

  if (panel) {
    menu::build_state::with_panel(under, [&](PanelRecord& r) {
      r.items.push_back(ItemInfo{id, menu::keys::mnemonic_of(label), enabled_, has_submenu});
      if (mark_) r.marks_now = true;
    });
  }

  const bool submenu_live = has_submenu && enabled_ && panel;
  const Id level_key = panel ? menu::level::level_id(panel->menu) : Id{};
  bool submenu_open = false;
  if (submenu_live) {
    submenu_open = under.memory<LevelMemory>(level_key, [&](LevelMemory& l) {
      if (activated) l.open_by_keys(id);
      return l.hover.open == id;
    });
  }

  // The row.
  ui::NodeBuilder b(under, id);
  b.kind_ = style::WidgetKind::MenuItem;
  b.style_ = own_style_;
  b.senses_ = row_senses(enabled_);
  b.disabled = !enabled_;
  if (variant_) b.variant_ = variant_;
  b.access_->role = kMenuItemRole;
  b.access_->name = name_ ? *name_ : label;
  b.access_->actions.push_back(access::actions::Click{});
  b.access_->selected = submenu_open;
  if (mark_) b.access_->other_optional_states[kToggled] = drawn;
  std::optional<menu_item::mark::SlotKind> slot;
  if (mark_) {
    slot = std::holds_alternative<Check>(*mark_) ? menu_item::mark::SlotKind::Check
                                                 : menu_item::mark::SlotKind::Radio;
  } else if (panel && panel->marks_last_frame) {
    // Whether some sibling has a mark is known only once the whole panel is built, so this goes by
    // the last build: labels line up one build after the first mark appears.
    slot = menu_item::mark::SlotKind::Empty;
  }
  auto [response, row] = std::move(b).begin();
  if (slot) menu_item::mark::show_mark(row, *slot, drawn);
  {
    ui::NodeBuilder text = row.node();
    text.kind_ = style::WidgetKind::Label;
    text.style_->width = layout::Size::fraction(1);
    std::move(text).text(label).show();
  }
  if (shortcut_) {
    ui::NodeBuilder keys = row.node();
    keys.kind_ = style::WidgetKind::Label;
    keys.variant_ = style::Variant("muted");
    std::move(keys).text(menu_item::shortcut_label(*shortcut_)).show();
  }
  if (has_submenu) show_chevron(row, 0);

  // Keys carry on from the item under the pointer.
  if (enabled_ && panel) {
    const bool take_focus = under.memory<LevelMemory>(level_key, [&](LevelMemory& l) {
      if (!response.hovered) {
        if (l.hover_focused == id) l.hover_focused.reset();
        return false;
      }
      // Focus follows the pointer once per entry: hover_focused stays set while it rests here, so
      // arrow keys can move on without being pulled back. An open submenu blocks the takeover.
      if (panel->submenu_open || l.hover_focused == id) return false;
      l.hover_focused = id;
      return true;
    });
    if (take_focus) {
      under.request_focus(id);
      edit_state(under.context, "a menu item", [](StateEdit s) { s.set_focus_visible(false); });
    }
  }

  if (submenu_live) {
    Menu sub = Menu::with_id(under, key_mix(id, "submenu"), grown(under, response));
    sub.is_submenu = true;
    Popup& p = sub.popup;
    p.parent = panel->menu;
    p.name = label;
    p.focus = popup::PopupFocus::Enter;
    p.restore_focus = true;
    p.close_on_outside_press = true;
    p.in_place = true;
    p.side = overlay::Side::Right;
    p.align = overlay::Align::Start;
    p.anchor_clicked = false;
    // A local flag bound to the popup; it must outlive show, and comparing it with submenu_open
    // afterwards tells whether the popup changed it.
    bool open = submenu_open;
    p.open_binding = &open;
    const Id sub_id = sub.id;
    const Response shown = std::move(sub).show(std::move(*submenu_));
    submenu_.reset();
    const bool focus_item = under.memory<LevelMemory>(level_key, [&](LevelMemory& l) {
      if (shown.changed && !open) l.keys_opened.reset();
      if (open != submenu_open) {
        if (open) {
          l.hover.open = id;
          l.hover.candidate.reset();
          l.hover.suppressed.reset();
        } else {
          // Dismissed: it must not reopen while the pointer stays on the item.
          l.hover.press();
        }
      }
      // True when the popup has just opened, but not by keys or activation; its focus mode is
      // Enter, so the focus has to be brought back to the item.
      return shown.changed && open && l.keys_opened != id;
    });
    // Opened by the pointer: focus stays on the item.
    if (focus_item) under.request_focus(id);
    // Adds one however many shortcuts the submenu holds; the parent's count is then nonzero, and
    // the fact passes up level by level.
    if (menu::dry_run::read(under, sub_id).has_shortcuts) {
      menu::build_state::with_panel(under, [](PanelRecord& r) { r.shortcut_count += 1; });
    }
  }

  if (activated && enabled_ && panel && !has_submenu && !keep_open_.value_or(mark_.has_value())) {
    // Dismissing from the root closes the whole chain: a pick in a submenu two levels down also
    // closes the two menus above it.
    const Id root = root_menu(under, panel->menu);
    edit_state(under.context, "a menu item", [&](StateEdit s) { s.dismiss_with_children(root); });
    under.request_discard();
  }

  attachment.show_tooltip(under, response);
  Response r = response;
  r.clicked = clicked;
  r.changed = changed;
  return r;
}

}  // namespace tovu_ui::widget
