#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovu_core/id.h"
#include "tovu_ui/id_scope.h"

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
template <class T>
T* as(Holder* h) {
  return h && h->type == &kTypeTag<T> ? &static_cast<Typed<T>*>(h)->value : nullptr;
}
}  // namespace memory_detail

// One value per id, of one type at a time, kept between frames while it is used.
//
// Ids are well mixed, so the table is open-addressed on the id's low bits with no further
// hashing; entries sit inline in one array, which keeps a lookup to one probe run and a
// collection to one pass over contiguous memory.
class Memory {
 public:
  struct Entry {
    Id id;
    Duration last_used{};
    std::unique_ptr<memory_detail::Holder> value;  // null: the slot is free
  };

  Memory() = default;
  Memory(Memory&&) noexcept = default;
  Memory& operator=(Memory&&) noexcept = default;

  Duration now() const { return now_; }
  void set_now(Duration now) { now_ = now; }

  // Ids worked out from others and asked for again every frame, in much the same order: call
  // sites under their scopes, and nodes' style motion keys. Made when first asked for.
  CallSiteIds& call_site_ids() {
    if (!call_site_ids_) call_site_ids_ = std::make_unique<CallSiteIds>();
    return *call_site_ids_;
  }
  MotionKeys& motion_keys() {
    if (!motion_keys_) motion_keys_ = std::make_unique<MotionKeys>();
    return *motion_keys_;
  }

  // The T under the id, made from T's default when missing or of another type. The reference
  // stays valid until the entry is replaced or removed.
  template <class T>
  T& get_or_default(Id id) {
    Entry& e = slot_for(id);
    e.last_used = now_;
    if (T* v = memory_detail::as<T>(e.value.get())) return *v;
    auto fresh = std::make_unique<memory_detail::Typed<T>>();
    T& v = fresh->value;
    recount(e.value.get(), fresh.get());
    e.value = std::move(fresh);
    return v;
  }

  // The T under the id, stamped as used; none when the id holds nothing or another type.
  template <class T>
  T* find(Id id) {
    std::size_t i = index_of(id);
    if (i == kNone) return nullptr;
    T* v = memory_detail::as<T>(slots_[i].value.get());
    if (v) slots_[i].last_used = now_;
    return v;
  }

  // Stores the value, dropping whatever was there.
  template <class T>
  void insert(Id id, T value) {
    auto fresh = std::make_unique<memory_detail::Typed<std::decay_t<T>>>(std::move(value));
    Entry& e = slot_for(id);
    recount(e.value.get(), fresh.get());
    e.value = std::move(fresh);
    e.last_used = now_;
  }

  // Takes the entry out; its value when it was a T.
  template <class T>
  std::optional<T> remove(Id id) {
    std::size_t i = index_of(id);
    if (i == kNone) return std::nullopt;
    recount(slots_[i].value.get(), nullptr);
    std::unique_ptr<memory_detail::Holder> held = std::move(slots_[i].value);
    erase_at(i);
    if (T* v = memory_detail::as<T>(held.get())) return std::optional<T>(std::move(*v));
    return std::nullopt;
  }

  // Drops entries unused for longer than `lifetime`; an entry stamped after now has age 0.
  void gc(Duration lifetime);

  std::size_t size() const { return size_; }
  // Changes whenever a value is added, in any memory: equal stamps read at two times mean nothing
  // was added in between (values may have gone). 0 for a memory nothing was ever added to.
  std::uint64_t added_stamp() const { return added_stamp_; }
  // Whether any entry holds a T: a caller that only drops its own T under a key it derives can
  // skip deriving the key when none is held.
  template <class T>
  bool holds_any() const {
    for (const TypeCount& c : census_) {
      if (c.type == &memory_detail::kTypeTag<T>) return c.count > 0;
    }
    return false;
  }
  bool contains(Id id) const { return index_of(id) != kNone; }
  // Where the id's entry sits: the probe run starts at the id's own low bits.
  std::optional<std::size_t> slot_of(Id id) const {
    std::size_t i = index_of(id);
    return i == kNone ? std::nullopt : std::optional<std::size_t>(i);
  }
  std::size_t capacity() const { return slots_.size(); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t home(Id id) const { return static_cast<std::size_t>(id.value) & (slots_.size() - 1); }
  std::size_t index_of(Id id) const;
  // The id's slot, claimed (empty value) when the id had none.
  Entry& slot_for(Id id);
  // Frees slot i and closes the gap, so probe runs never hold holes.
  void erase_at(std::size_t i);
  void grow();
  // Keeps the count of entries per type as a value is replaced by another (either may be null).
  void recount(const memory_detail::Holder* gone, const memory_detail::Holder* added);

  struct TypeCount {
    const void* type = nullptr;
    std::size_t count = 0;
  };

  std::vector<Entry> slots_;
  std::size_t size_ = 0;
  Duration now_{};
  std::vector<TypeCount> census_;
  std::uint64_t added_stamp_ = 0;
  std::unique_ptr<CallSiteIds> call_site_ids_;
  std::unique_ptr<MotionKeys> motion_keys_;
};

}  // namespace tovu_ui
