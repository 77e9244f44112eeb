#include "ui/markdown.h"

namespace orvik::ui::markdown {

void show_markdown(const tovu_ui::ui::Ui&, std::string_view) {}

}  // namespace orvik::ui::markdown
