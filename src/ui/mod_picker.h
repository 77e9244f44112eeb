#pragma once

// The file pick behind "Add mod…": one at a time, its result turned into an action.

#include <filesystem>
#include <optional>
#include <vector>

#include "app/activity.h"
#include "app/messages.h"
#include "instances/instance.h"
#include "platform/file_picker.h"
#include "platform/waker.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui {

class ModPicker {
 public:
  // `program` is the dialog program; tests give a stand-in.
  explicit ModPicker(std::filesystem::path program = platform::kDialogProgram)
      : file_picker_(std::move(program)) {}

  // Starts a pick for the instance; nothing while one runs.
  void open(const instances::Instance& instance, const platform::Waker& waker);
  // Every pass: queues the action once a pick has finished with a file. A dialog that could
  // not open becomes a failure notice.
  void poll(const tovu_ui::ui::Ui& ui, app::Activity& activity, std::vector<app::Action>& actions);
  // No pick runs: "Add mod…" may start one.
  bool is_idle() const { return !file_picker_.is_open(); }

 private:
  std::optional<InstanceName> instance_;
  platform::FilePicker file_picker_;
};

}  // namespace orvik::ui
