#include "ui/form.h"

namespace orvik::ui::form {

void field_label(const tovu_ui::ui::Ui&, std::string_view) {}

void show_field_hint(const tovu_ui::ui::Ui&, std::optional<std::string_view>) {}

}  // namespace orvik::ui::form
