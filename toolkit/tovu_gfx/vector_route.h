#pragma once

// Which instruction set the library's vector loops use: the rasteriser's rows and path
// flattening alike. The plain route is the reference every vector route must match bit for bit;
// SSE2 is on every x86-64 processor; AVX2 is taken when the processor reports it at start-up.
// Tests switch routes to compare them.
namespace tovu_gfx {

enum class VectorRoute { Plain, Sse2, Avx2 };

// The route in use: the best the processor has, unless a test chose another.
VectorRoute vector_route();

// Whether this processor can run the route.
bool vector_route_supported(VectorRoute route);

// Switches the route (it must be supported) and returns the previous one. Not thread-safe:
// for tests and benchmarks, before any drawing starts.
VectorRoute set_vector_route(VectorRoute route);

}  // namespace tovu_gfx
