#pragma once

#include <cstddef>

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/dropdown/filtering.h"
#include "tovu_ui/widget/dropdown/memory.h"

namespace tovu_ui::widget::dropdown {

// What keys did to an open list in one frame.
struct OpenKeys {
  bool moved = false;
  std::size_t highlight = 0;  // a position among the visible options; meaningful when moved
  bool chosen = false;
  std::size_t chosen_option = 0;  // an option index

  friend bool operator==(const OpenKeys&, const OpenKeys&) = default;
};

// What the keys of an open list act on.
struct ListKeysInput {
  const VisibleOptions& visible;
  const LabelSource& label;  // by option index
  Id state;                  // the dropdown's ChoiceMemory
  std::size_t highlight = 0;
  std::size_t page = 8;  // rows per PageUp and PageDown
  bool searchable = false;
};

// Arrows, pages, Home and End (without a search field), Enter and type-ahead on an open list,
// decided once per frame. Every key handled is claimed, even over an empty list.
OpenKeys open_list_keys(const ui::Ui& ui, const ListKeysInput& in);

// Typed letters jump to the next option starting with them; Space chooses the highlighted
// option unless it continues a recent prefix.
void type_to_jump(const ui::Ui& ui, const ListKeysInput& in, std::size_t highlight, OpenKeys& out);

}  // namespace tovu_ui::widget::dropdown
