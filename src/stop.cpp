/*
 * Prints by explicit length, as a string_view needs no closing NUL, then aborts.
 */
#include "stop.h"

#include <cstdio>
#include <cstdlib>

namespace orvik {

void stop(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace orvik
