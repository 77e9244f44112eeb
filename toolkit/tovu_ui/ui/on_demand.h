#pragma once

#include <memory>
#include <new>
#include <utility>

namespace tovu_ui::ui {

// A large builder field made on first use. Most nodes set neither an own style nor an
// accessibility record, and clearing the records' many "is set" bytes only to drop them again
// was most of a builder's cost. Through a const handle one never made reads as a default record.
template <class T>
class OnDemand {
 public:
  OnDemand() noexcept {}
  OnDemand(const OnDemand& other) {
    if (other.made_) make(other.value_);
  }
  OnDemand(OnDemand&& other) noexcept {
    if (other.made_) make(std::move(other.value_));
  }
  OnDemand& operator=(const OnDemand& other) {
    if (this == &other) return *this;
    if (other.made_) return *this = other.value_;
    reset();
    return *this;
  }
  OnDemand& operator=(OnDemand&& other) noexcept {
    if (this == &other) return *this;
    if (other.made_) return *this = std::move(other.value_);
    reset();
    return *this;
  }
  ~OnDemand() { reset(); }

  OnDemand& operator=(const T& value) {
    if (made_) {
      value_ = value;
    } else {
      make(value);
    }
    return *this;
  }
  OnDemand& operator=(T&& value) {
    if (made_) {
      value_ = std::move(value);
    } else {
      make(std::move(value));
    }
    return *this;
  }

  // Writing access makes the record.
  T& operator*() {
    if (!made_) make();
    return value_;
  }
  T* operator->() { return &**this; }
  const T& operator*() const { return made_ ? value_ : blank(); }
  const T* operator->() const { return &**this; }
  // The record as it reads, without making it.
  const T& read() const { return **this; }
  bool made() const { return made_; }
  const T* if_made() const { return made_ ? std::addressof(value_) : nullptr; }

  // Replaces the record with `f(record)`, a default one when none was made yet. A new record is
  // built where it stays: no blank one is made first and moved in and out.
  template <class F>
  void remake(F&& f) {
    if (made_) {
      value_ = std::forward<F>(f)(std::move(value_));
      return;
    }
    ::new (static_cast<void*>(std::addressof(value_))) T(std::forward<F>(f)(T{}));
    made_ = true;
  }

 private:
  template <class... Args>
  void make(Args&&... args) {
    ::new (static_cast<void*>(std::addressof(value_))) T(std::forward<Args>(args)...);
    made_ = true;
  }
  void reset() noexcept {
    if (!made_) return;
    std::destroy_at(std::addressof(value_));
    made_ = false;
  }
  static const T& blank() {
    static const T kBlank{};
    return kBlank;
  }

  union {
    T value_;
  };
  bool made_ = false;
};

}  // namespace tovu_ui::ui
