#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "tovu_ui/context_state.h"

namespace tovu_ui {

// One window's ContextState behind a single borrow flag, so nested use of the context (a widget
// built inside the closure that holds it) stops at once with a message saying so.
class SharedState {
 public:
  // Shared access; the release lowers the flag.
  class Shared {
   public:
    explicit Shared(SharedState& s) : s_(&s) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { s_->flag_ -= 1; }
    const ContextState& operator*() const { return s_->state_; }
    const ContextState* operator->() const { return &s_->state_; }

   private:
    SharedState* s_;
  };
  // Exclusive access; the release frees the flag.
  class Exclusive {
   public:
    explicit Exclusive(SharedState& s) : s_(&s) {}
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    ~Exclusive() { s_->flag_ = 0; }
    ContextState& operator*() const { return s_->state_; }
    ContextState* operator->() const { return &s_->state_; }

   private:
    SharedState* s_;
  };

  explicit SharedState(ContextState state) : state_(std::move(state)) {}

  Shared borrow() {
    if (flag_ == -1 || flag_ == std::numeric_limits<std::intptr_t>::max()) panic_already_borrowed();
    flag_ += 1;
    return Shared(*this);
  }
  Exclusive borrow_mut() {
    if (flag_ != 0) panic_already_borrowed();
    flag_ = -1;
    return Exclusive(*this);
  }

  // Runs fn with shared access while `name` is recorded as the lender.
  template <class Fn>
  decltype(auto) lend(std::string_view name, Fn&& fn) {
    Shared access = borrow();
    LenderScope scope(*this, name);
    return std::forward<Fn>(fn)(*access);
  }
  // Runs fn with exclusive access while `name` is recorded as the lender.
  template <class Fn>
  decltype(auto) lend_mut(std::string_view name, Fn&& fn) {
    Exclusive access = borrow_mut();
    LenderScope scope(*this, name);
    return std::forward<Fn>(fn)(*access);
  }

  [[noreturn]] void panic_already_borrowed() const;

  std::intptr_t flag() const { return flag_; }
  std::optional<std::string_view> lender() const { return lender_; }

 private:
  // Puts the previous lender back however the closure ends.
  class LenderScope {
   public:
    LenderScope(SharedState& s, std::string_view name) : s_(s), previous_(s.lender_) {
      s.lender_ = name;
    }
    LenderScope(const LenderScope&) = delete;
    LenderScope& operator=(const LenderScope&) = delete;
    ~LenderScope() { s_.lender_ = previous_; }

   private:
    SharedState& s_;
    std::optional<std::string_view> previous_;
  };

  std::intptr_t flag_ = 0;  // 0 free, -1 exclusive, n > 0 shared by n
  ContextState state_;
  std::optional<std::string_view> lender_;
};

}  // namespace tovu_ui
