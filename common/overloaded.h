#pragma once

namespace common {

// A visitor made of one lambda per alternative: a kind that nobody handles fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace common
