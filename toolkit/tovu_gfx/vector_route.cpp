/*
 * Keeps one process-wide route, starting with the best the build and processor allow; asking for
 * an unsupported one changes nothing.
 */
#include "tovu_gfx/vector_route.h"

namespace tovu_gfx {
namespace {

VectorRoute best_route() {
#if defined(__x86_64__) || defined(__i386__)
  // A static initialiser may get here before the CPU features have been read.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return VectorRoute::Avx2;
#endif
#if defined(__SSE2__)
  return VectorRoute::Sse2;
#else
  return VectorRoute::Plain;
#endif
}

VectorRoute& current() {
  static VectorRoute route = best_route();
  return route;
}

}  // namespace

VectorRoute vector_route() {
  return current();
}

bool vector_route_supported(VectorRoute route) {
  static const VectorRoute best = best_route();
  // Relies on the enumerators running from narrowest to widest.
  return static_cast<int>(route) <= static_cast<int>(best);
}

VectorRoute set_vector_route(VectorRoute route) {
  VectorRoute previous = current();
  if (vector_route_supported(route)) current() = route;
  return previous;
}

}  // namespace tovu_gfx
