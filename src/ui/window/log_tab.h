#pragma once

// The activity log in place of the instance view.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/app.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window::log_tab {

// The content of the log tab's column. The list scrolls to the newest line when the log's
// change counter moved since `seen`; otherwise it stays where the user left it.
void show(const tovu_ui::ui::Ui& ui, const app::App& app, std::uint64_t seen);

// The key a line's node is counted under: its text mixed into the row's scope, as a label's.
// The lines in view are the same every pass, so the keys are remembered by row, with the
// scope and the text they were made of; a line longer than a slot holds is mixed every time.
class LineKeys {
 public:
  tovu_ui::Id key(std::uint64_t row, tovu_ui::Id scope, std::string_view text);

  static constexpr std::size_t kSlots = 128;
  static constexpr std::size_t kLongest = 48;

 private:
  struct Slot {
    tovu_ui::Id scope;
    tovu_ui::Id key;
    std::uint32_t size = 0;
    bool made = false;
    std::array<char, kLongest> text{};
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace orvik::ui::window::log_tab
