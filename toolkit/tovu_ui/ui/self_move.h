#pragma once

#include <memory>
#include <utility>

namespace tovu_ui::ui {

// Builder setters hand back the builder itself, so `b = std::move(b).kind(k)` moves an object
// onto itself, and a defaulted move assignment then leaves its vectors and strings empty. A
// builder's move assignment goes through here instead: a self-move keeps everything.
template <class T>
T& move_assign(T& self, T&& other) noexcept {
  if (&self != &other) {
    std::destroy_at(&self);
    std::construct_at(&self, std::move(other));
  }
  return self;
}

}  // namespace tovu_ui::ui
