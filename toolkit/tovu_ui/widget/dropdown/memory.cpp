/*
 * Derives a dropdown's ids from its own id with fixed labels, so the same dropdown finds its
 * popup, search field and ChoiceMemory again.
 */
#include "tovu_ui/widget/dropdown/memory.h"

namespace tovu_ui::widget::dropdown {

ChoiceIds ChoiceIds::from(Id dropdown) {
  return {dropdown, Id::with(dropdown, "choices"), Id::with(dropdown, "option list"),
          Id::with(dropdown, "search"), Id::with(dropdown, "choice state")};
}

Id ChoiceIds::option(std::size_t index) const {
  return Id::with(field, "option", static_cast<std::uint64_t>(index));
}

}  // namespace tovu_ui::widget::dropdown
