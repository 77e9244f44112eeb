#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/dropdown/filtering.h"
#include "tovu_ui/widget/dropdown/memory.h"

namespace tovu_ui::widget::dropdown {

// What the open list reads of its dropdown.
struct ListContext {
  std::optional<std::size_t> current;  // the option equal to the caller's value
  LabelSource label;
  std::string search_placeholder;
  ChoiceIds ids;
  std::optional<std::string> list_name;
  std::size_t max_rows = 8;
  Rect field_rect;  // the closed field in the previous frame; zero when it was not laid out
  std::size_t count = 0;
  bool searchable = false;
};

// Where the list opens and how tall it is.
struct ListRoom {
  overlay::Side side = overlay::Side::Below;
  float list_height = 0;
};

// At most max rows of the visible options (one row for an empty list), shrunk to the room
// beside the field but never below one row; the side flips above when below is short.
ListRoom room_for(const ui::Ui& ui, const ListContext& list, std::size_t visible);

// The open list inside the dropdown's popup: the search field, the option rows (or a message
// when none is visible), keys and clicks. Returns the option chosen, and closes the popup then.
std::optional<std::size_t> show_options(const ui::Ui& inner, const ListContext& list,
                                        VisibleOptions visible);

}  // namespace tovu_ui::widget::dropdown
