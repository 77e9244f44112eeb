/*
 * Stops the program with a message on how to restructure the caller when the context is used while
 * already held.
 */
#include "tovu_ui/shared_state.h"

#include <fmt/core.h>

#include "tovu_ui/stop.h"

namespace tovu_ui {

void SharedState::panic_already_borrowed() const {
  // The borrowing call is named when it is recorded; otherwise the message lists the calls that
  // take such closures.
  if (lender_) {
    stop_program(fmt::format(
        "a widget or the context was used inside the closure given to {}, which holds the context "
        "while it runs. Read the value out first and build widgets after the closure returns",
        *lender_));
  }
  stop_program(
      "the context is already in use. Do not use a Context or Ui from inside the closure given to "
      "Ui::memory, Ui::with_input, Context::with_text or Context::with_memory: read the value out "
      "first and build widgets after the closure returns");
}

}  // namespace tovu_ui
