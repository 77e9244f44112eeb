#pragma once

// The modal panel each dialog kind is drawn in: its width, and one id per kind wherever the
// panel is built, so that a kind's panel can be told it is closed once its dialog is gone.

#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <variant>

#include "tovu_ui/style/style.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/modal.h"

namespace orvik::ui::dialogs {

inline constexpr float kFormWidth = 420;
inline constexpr float kAddExistingWidth = 560;

// A modal style callback that fixes the panel's width.
inline auto fixed_width(float px) {
  return [px](tovu_ui::style::Style s) {
    s.width = tovu_ui::layout::Size::fixed(px);
    return s;
  };
}

// The panel of the dialog kind `Kind`, bound to the open flag.
template <class Kind>
tovu_ui::widget::Modal dialog_modal(const tovu_ui::ui::Ui& ui, bool& open) {
  // Every pass builds or settles the panel of every kind, nearly always under one scope: the
  // kind's name is hashed once for it, not byte by byte in every pass. The context keeps the ids
  // under the scope and the address of the kind's type record, which is cheap to hash.
  struct Ids {
    tovu_ui::Id seed;
    tovu_ui::Id panel;
    bool made = false;
  };
  const auto type_record = reinterpret_cast<std::uintptr_t>(&typeid(Kind));
  const tovu_ui::Id key =
      tovu_ui::Id::with(ui.scope, std::string_view("dialog ids"), std::uint64_t{type_record});
  const Ids ids = ui.memory<Ids>(key, [&](Ids& kept) {
    if (!kept.made) {
      const std::string_view kind = typeid(Kind).name();
      // Not a call-site id: the site would be this header, whose path is spelled by each
      // including file's build, so two files could name one kind's panel apart.
      kept.seed = tovu_ui::Id::with(ui.scope, std::string_view("dialog"), kind);
      kept.panel = tovu_ui::Id::with(kept.seed, std::string_view("panel"));
      kept.made = true;
    }
    return kept;
  });
  return tovu_ui::widget::Modal(ui.with_scope(ids.seed), ids.panel, open);
}

// A panel learns that it closed only when it is built with a cleared flag. A dialog that a
// button closed, or that another replaced, is built no more: tell the panels of the kinds not
// shown in this pass, so the next one of a kind opens afresh (focus moves into it).
template <class... Kinds>
void settle_closed(const tovu_ui::ui::Ui& ui, const std::variant<Kinds...>* shown) {
  auto settle = [&]<class Kind>(Kind*) {
    if (shown && std::holds_alternative<Kind>(*shown)) return;
    bool closed = false;
    dialog_modal<Kind>(ui, closed).show([](tovu_ui::ui::Ui&) {});
  };
  (settle(static_cast<Kinds*>(nullptr)), ...);
}

}  // namespace orvik::ui::dialogs
