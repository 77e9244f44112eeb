#include "ui/mod_picker.h"

namespace orvik::ui {

void ModPicker::open(const instances::Instance&, const platform::Waker&) {}

void ModPicker::poll(std::vector<app::Action>&) {}

}  // namespace orvik::ui
