#pragma once

#include <string_view>

namespace tovu_ui {

// Broken invariants of the UI framework and misuse of it end the program here: the message goes
// to standard error, then abort(). Never returns, never throws.
[[noreturn]] void stop_program(std::string_view message);

}  // namespace tovu_ui
