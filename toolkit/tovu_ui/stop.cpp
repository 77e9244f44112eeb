/*
 * Prints the message by its length, since a string_view need not end in a NUL, then aborts.
 */
#include "tovu_ui/stop.h"

#include <cstdio>
#include <cstdlib>

namespace tovu_ui {

void stop_program(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tovu_ui
