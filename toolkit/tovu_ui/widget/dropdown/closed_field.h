#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/dropdown/memory.h"

namespace tovu_ui::widget::dropdown {

// What the closed field shows and how it takes input.
struct FieldParts {
  std::string text;
  std::optional<std::string> name;
  style::Style own_style;
  std::optional<style::Variant> variant;
  Id field;
  std::optional<Id> highlighted;  // the highlighted option while the list is open
  bool placeholder = false;       // the text is the placeholder, or there is none
  bool enabled = true;
  bool wheel_steps = true;
};

// The field node with its text and chevron.
Response show_field(const ui::Ui& ui, FieldParts parts);

// Where the closed field's arrows and wheel step the value, decided once per frame: arrows
// while it has focus, the wheel by whole 40 px steps with the rest kept for later. No wrap; a
// value that is not a choice jumps to the first or last option.
std::optional<std::size_t> step_by_input(const ui::Ui& ui, const ChoiceIds& ids,
                                         std::optional<std::size_t> current, std::size_t n,
                                         bool wheel_steps);

// The pure stepping rule.
std::optional<std::size_t> stepped_index(std::optional<std::size_t> current, std::size_t n,
                                         long step);

}  // namespace tovu_ui::widget::dropdown
