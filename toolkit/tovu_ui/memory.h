#pragma once

#include <algorithm>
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

// How values kept in order are found: from the row after the last one found, then the index
// (the usual route), or by the index alone (the plain route the other must agree with).
enum class InOrderRoute : std::uint8_t { Cursor, Index };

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
template <class T>
const T* as(const Holder* h) {
  return h && h->type == &kTypeTag<T> ? &static_cast<const Typed<T>*>(h)->value : nullptr;
}

// The values of one type a memory keeps in order (see Memory::find_in_order).
class ShelfBase {
 public:
  explicit ShelfBase(const void* t) : type(t) {}
  virtual ~ShelfBase() = default;
  // Drops the values unused for longer than `lifetime` at `now`, keeping the others' order; the
  // earliest last use among those kept, or `now` when earlier.
  virtual Duration collect(Duration now, Duration lifetime) = 0;

  const void* type;
  InOrderRoute route = InOrderRoute::Cursor;
};

template <class T>
class Shelf final : public ShelfBase {
 public:
  Shelf() : ShelfBase(&kTypeTag<T>) {}

  T* find(Id id, Duration now) {
    std::size_t i = position_of(id);
    if (i == kNone) return nullptr;
    rows_[i].last_used = now;
    return &rows_[i].value;
  }
  T& insert(Id id, T value, Duration now) {
    std::size_t i = position_of(id);
    if (i == kNone) {
      i = rows_.size();
      rows_.push_back({id, now, true, std::move(value)});
      *place_.try_emplace(id, 0).first = static_cast<std::uint32_t>(i);
      ++live_;
      cursor_ = i + 1;
    } else {
      rows_[i].value = std::move(value);
      rows_[i].last_used = now;
    }
    return rows_[i].value;
  }
  void remove(Id id) {
    std::size_t i = position_of(id);
    if (i == kNone) return;
    // A hole until the next compaction: its place in the index leads nowhere.
    rows_[i].live = false;
    rows_[i].value = T{};
    --live_;
    // Holes are dropped at collections; many at once go sooner.
    if ((rows_.size() - live_) * 2 > rows_.size() + 64) {
      compact(Duration::zero(), Duration::zero(), false);
    }
  }
  bool contains(Id id) const {
    const std::uint32_t* at = place_.find(id);
    return at && *at < rows_.size() && rows_[*at].live && rows_[*at].id == id;
  }
  std::size_t size() const { return live_; }

  Duration collect(Duration now, Duration lifetime) override {
    return compact(now, lifetime, true);
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Row {
    Id id;
    Duration last_used{};
    bool live = false;
    T value;
  };

  // Ids come in much the same order every frame, so the one asked for is usually the row after
  // the last one found; the index finds the others.
  std::size_t position_of(Id id) {
    // cursor_ never passes the end, so the row it names is compared with the end as an address,
    // which spares dividing by the row's size.
    if (route == InOrderRoute::Cursor && rows_.data() + cursor_ != std::to_address(rows_.end())) {
      const Row& next = rows_.data()[cursor_];
      if (next.live && next.id == id) return cursor_++;
    }
    const std::uint32_t* at = place_.find(id);
    if (!at || *at >= rows_.size() || !rows_[*at].live || rows_[*at].id != id) return kNone;
    cursor_ = *at + 1;
    return *at;
  }

  // Drops holes and, when `expire`, rows unused for longer than `lifetime` at `now`, keeping the
  // order of the rest, and indexes them anew; returns as collect does.
  Duration compact(Duration now, Duration lifetime, bool expire) {
    Duration oldest = now;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      Row& r = rows_[i];
      if (!r.live) continue;
      Duration age = r.last_used > now ? Duration::zero() : now - r.last_used;
      if (expire && age > lifetime) continue;
      oldest = std::min(oldest, r.last_used);
      if (kept != i) rows_[kept] = std::move(r);
      ++kept;
    }
    if (kept == rows_.size()) return oldest;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    live_ = kept;
    place_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
      *place_.try_emplace(rows_[i].id, 0).first = static_cast<std::uint32_t>(i);
    cursor_ = 0;
    return oldest;
  }

  std::vector<Row> rows_;  // in the order ids were first kept; rows not live are holes
  IdTable<std::uint32_t> place_;  // each kept id's row; may still name rows since emptied
  std::size_t live_ = 0;
  std::size_t cursor_ = 0;  // the row after the last one found
};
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
  void set_now(Duration now) {
    now_ = now;
    if (now < floor_) floor_ = now;
  }

  // Ids worked out from others and asked for again every frame, in much the same order: call
  // sites under their scopes. Made when first asked for.
  CallSiteIds& call_site_ids() {
    if (!call_site_ids_) call_site_ids_ = std::make_unique<CallSiteIds>();
    return *call_site_ids_;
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

  // The T under the id without counting as a use; none when the id holds nothing or another type.
  template <class T>
  const T* peek(Id id) const {
    std::size_t i = index_of(id);
    return i == kNone ? nullptr : memory_detail::as<T>(slots_[i].value.get());
  }

  // Values of one type that many ids ask for in much the same order every frame (one per node,
  // say) are kept side by side in the order first kept rather than one allocation each, so a
  // frame like the one before reads them front to back. Each type has its own ids, apart from
  // the entries above and from other types; the values are stamped, expire and count as
  // additions as entries do.
  template <class T>
  T* find_in_order(Id id) {
    memory_detail::Shelf<T>* s = shelf_if_any<T>();
    return s ? s->find(id, now_) : nullptr;
  }
  // Stores the value under the id, replacing the one there.
  template <class T>
  T& insert_in_order(Id id, T value) {
    note_addition();
    return shelf<T>().insert(id, std::move(value), now_);
  }
  template <class T>
  void remove_in_order(Id id) {
    if (memory_detail::Shelf<T>* s = shelf_if_any<T>()) s->remove(id);
  }
  template <class T>
  bool contains_in_order(Id id) const {
    const memory_detail::Shelf<T>* s = shelf_if_any<T>();
    return s && s->contains(id);
  }
  // For tests: switches how every type's values kept in order are found.
  void set_in_order_route(InOrderRoute route) {
    in_order_route_ = route;
    for (const std::unique_ptr<memory_detail::ShelfBase>& s : shelves_) s->route = route;
  }

  // Drops entries and kept values unused for longer than `lifetime`; one stamped after now has
  // age 0. Looks at them only when the oldest could have aged past the lifetime.
  void gc(Duration lifetime);
  // The same, looking at every entry and value: the reference for gc's shortcut.
  void gc_walking(Duration lifetime);
  // No entry or kept value was last used before this, and it is never after now.
  Duration stamp_floor() const { return floor_; }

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
  // Moves the added stamp on.
  void note_addition();

  template <class T>
  memory_detail::Shelf<T>* shelf_if_any() const {
    for (const std::unique_ptr<memory_detail::ShelfBase>& s : shelves_) {
      if (s->type == &memory_detail::kTypeTag<T>)
        return static_cast<memory_detail::Shelf<T>*>(s.get());
    }
    return nullptr;
  }
  template <class T>
  memory_detail::Shelf<T>& shelf() {
    if (memory_detail::Shelf<T>* s = shelf_if_any<T>()) return *s;
    shelves_.push_back(std::make_unique<memory_detail::Shelf<T>>());
    shelves_.back()->route = in_order_route_;
    return static_cast<memory_detail::Shelf<T>&>(*shelves_.back());
  }

  struct TypeCount {
    const void* type = nullptr;
    std::size_t count = 0;
  };

  std::vector<Entry> slots_;
  std::size_t size_ = 0;
  Duration now_{};
  Duration floor_{};  // see stamp_floor
  std::vector<TypeCount> census_;
  std::uint64_t added_stamp_ = 0;
  std::vector<std::unique_ptr<memory_detail::ShelfBase>> shelves_;
  InOrderRoute in_order_route_ = InOrderRoute::Cursor;
  std::unique_ptr<CallSiteIds> call_site_ids_;
};

}  // namespace tovu_ui
