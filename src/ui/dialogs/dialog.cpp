#include "ui/dialogs/dialog.h"

namespace orvik::ui::dialogs {

Dialog Dialog::rename(const instances::Instance& instance) {
  std::string name(instance.name.as_str());
  return Dialog{Rename{name, name}};
}

Dialog Dialog::delete_(const instances::Instance& instance) {
  return Dialog{Delete{std::string(instance.name.as_str()), instance.config.game_folder}};
}

}  // namespace orvik::ui::dialogs
