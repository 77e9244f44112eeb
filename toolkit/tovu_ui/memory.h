#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "tovu_core/id.h"

namespace tovu_ui {

using tovu_core::Id;
using Duration = std::chrono::nanoseconds;

// How long a value may go unused before the end of a frame drops it.
inline constexpr Duration kMemoryLifetime = std::chrono::seconds(5);

namespace memory_detail {
// One address per stored type: the type identity entries are checked against.
template <class T>
inline constexpr char kTypeTag = 0;

struct Holder {
  const void* type;
  explicit Holder(const void* t) : type(t) {}
  virtual ~Holder() = default;
};
template <class T>
struct Typed final : Holder {
  T value;
  template <class... Args>
  explicit Typed(Args&&... args) : Holder(&kTypeTag<T>), value(std::forward<Args>(args)...) {}
};
}  // namespace memory_detail

// One value per id, of one type at a time, kept between frames while it is used.
class Memory {
 public:
  struct Entry {
    std::unique_ptr<memory_detail::Holder> value;
    Duration last_used{};
  };

  Duration now() const { return now_; }
  void set_now(Duration now) { now_ = now; }

  // The T under the id, made from T's default when missing or of another type. The reference
  // stays valid until the entry is replaced or removed.
  template <class T>
  T& get_or_default(Id id) {
    auto [it, inserted] = entries_.try_emplace(id);
    Entry& e = it->second;
    e.last_used = now_;
    if (inserted || e.value->type != &memory_detail::kTypeTag<T>) {
      e.value = std::make_unique<memory_detail::Typed<T>>();
    }
    return static_cast<memory_detail::Typed<T>*>(e.value.get())->value;
  }

  // Stores the value, dropping whatever was there.
  template <class T>
  void insert(Id id, T value) {
    Entry& e = entries_[id];
    e.value = std::make_unique<memory_detail::Typed<std::decay_t<T>>>(std::move(value));
    e.last_used = now_;
  }

  // Takes the entry out; its value when it was a T.
  template <class T>
  std::optional<T> remove(Id id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    std::unique_ptr<memory_detail::Holder> held = std::move(it->second.value);
    entries_.erase(it);
    if (held->type != &memory_detail::kTypeTag<T>) return std::nullopt;
    return std::optional<T>(std::move(static_cast<memory_detail::Typed<T>*>(held.get())->value));
  }

  // Drops entries unused for longer than `lifetime`; an entry stamped after now has age 0.
  void gc(Duration lifetime);

  std::size_t size() const { return entries_.size(); }
  bool contains(Id id) const { return entries_.contains(id); }
  const std::unordered_map<Id, Entry, tovu_core::PassThroughHasher>& entries() const {
    return entries_;
  }

 private:
  std::unordered_map<Id, Entry, tovu_core::PassThroughHasher> entries_;
  Duration now_{};
};

}  // namespace tovu_ui
