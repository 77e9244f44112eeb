#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu_core/id.h"

namespace tovu_ui {

using tovu_core::Id;

// The id of every frame's root node and the first scope of every pass.
inline constexpr Id kRootId{0x839e062bbc46f95bULL};

// Where a widget was built: file path as the build records it, line and column.
struct CallSite {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  static constexpr CallSite from(const std::source_location& loc) {
    return {loc.file_name(), loc.line(), loc.column()};
  }
  // Builders take `std::source_location loc = std::source_location::current()` and pass it on,
  // so the site is their caller's.
  static constexpr CallSite here(std::source_location loc = std::source_location::current()) {
    return from(loc);
  }
};

// The scope under which call-site ids are derived.
struct IdScope {
  Id id = kRootId;

  // Same byte stream as Id::with(scope, file, line, column): no allocation, one pass over the
  // path.
  static constexpr Id child(Id scope, const CallSite& site) {
    return Id::with(scope, site.file, site.line, site.column);
  }
  constexpr Id child(const CallSite& site) const { return child(id, site); }
};

// Index of a node in the frame being built.
using NodeIndex = std::uint32_t;

// Open addressing over keys that are already hashes. Clearing only moves a generation on, so a
// table refilled every pass keeps its slots and allocates nothing once it has grown.
template <class K, class V, class Hash>
class FlatTable {
 public:
  // The value under the key, inserted as `value` when absent; whether it was inserted.
  std::pair<V*, bool> try_emplace(const K& key, V value) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    Slot* s = probe(key);
    if (s->generation == generation_) return {&s->value, false};
    *s = Slot{key, std::move(value), generation_};
    ++size_;
    return {&s->value, true};
  }
  V& operator[](const K& key) { return *try_emplace(key, V{}).first; }
  const V* find(const K& key) const {
    if (size_ == 0) return nullptr;
    const Slot* s = const_cast<FlatTable*>(this)->probe(key);
    return s->generation == generation_ ? &s->value : nullptr;
  }
  V* find(const K& key) { return const_cast<V*>(std::as_const(*this).find(key)); }
  bool contains(const K& key) const { return find(key) != nullptr; }
  // A hint that the key's first slot will be written soon; reads and changes nothing. Must stay
  // inlined: as a call it has no effect the optimiser sees, and is dropped.
  __attribute__((always_inline)) void prefetch(const K& key) const {
    if (slots_.empty()) return;
    __builtin_prefetch(&slots_[home(key)], 1);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void reserve(std::size_t n) {
    while (n * 2 > slots_.size()) grow();
  }
  void clear() {
    size_ = 0;
    if (++generation_ != 0) return;
    // After 2^32 clears old stamps could read as current again.
    for (Slot& s : slots_) s.generation = 0;
    generation_ = 1;
  }

 private:
  struct Slot {
    K key{};
    V value{};
    std::uint32_t generation = 0;  // in use when equal to the table's
  };

  // Where the key's probe starts; the table has slots.
  std::size_t home(const K& key) const {
    return static_cast<std::size_t>((Hash{}(key)*0x9e3779b97f4a7c15ULL) >> 32) &
           (slots_.size() - 1);
  }
  // The key's slot, or the free slot where it would go; the table is never full.
  Slot* probe(const K& key) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.generation != generation_ || s.key == key) return &s;
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::uint32_t old_generation = generation_;
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    generation_ = 1;
    size_ = 0;
    for (Slot& s : old) {
      if (s.generation == old_generation) try_emplace(s.key, std::move(s.value));
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::uint32_t generation_ = 1;
};

struct IdKeyHash {
  std::uint64_t operator()(Id id) const { return id.value; }
};
template <class V>
using IdTable = FlatTable<Id, V, IdKeyHash>;

// The n-th repeat of an id (n >= 1).
constexpr Id repeated_id(Id id, std::uint32_t n) {
  tovu_core::IdHasher h;
  h.write_int(id.value);
  h.write_int(n);
  return Id{h.finish()};
}

// Per parent, how often a call-site id was asked for in this pass, so one call site in a loop
// still gives distinct ids. Starts empty with every pass.
//
// A pass usually asks the same questions in the same order as the pass before it, and an
// answer depends only on the questions before it. So while a pass repeats the previous one's
// questions, answers come from the previous pass's list in order, without the table; at the
// first new question the table is filled with the questions so far and takes over.
class ImplicitIdCounters {
 public:
  // The id itself on first use under `parent`; the finaliser of (id, n) for the n-th repeat.
  Id count(NodeIndex parent, Id id) {
    // The replayed answer, inline: nearly every question of a warm pass is one.
    if (replaying_ && asked_now_ < asked_.size()) {
      const Asked& before = asked_[asked_now_];
      if (before.parent == parent && before.id == id) {
        ++asked_now_;
        return before.seen == 0 ? id : repeated_id(id, before.seen);
      }
    }
    return count_afresh(parent, id);
  }
  void clear();

 private:
  struct Key {
    NodeIndex parent = 0;
    Id id;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::uint64_t operator()(const Key& k) const {
      return k.id.value ^ (std::uint64_t{k.parent} * 0xff51afd7ed558ccdULL);
    }
  };
  // One question of a pass and how often it had been asked before.
  struct Asked {
    Id id;
    NodeIndex parent = 0;
    std::uint32_t seen = 0;
  };

  // A question the previous pass did not ask at this point, or any after one.
  Id count_afresh(NodeIndex parent, Id id);

  FlatTable<Key, std::uint32_t, KeyHash> counts_;
  std::vector<Asked> asked_;   // this pass's questions, then the previous pass's not yet asked
  std::size_t asked_now_ = 0;  // questions of this pass so far
  bool replaying_ = true;      // every question so far matched the previous pass's
};

// Remembers the answers of a pure function whose questions come in much the same order every
// frame. Answers sit in a ring in the order they were first asked, so the answer to the next
// question is looked for right after the last one: a frame like the one before reads the ring
// front to back instead of hopping through a table. A small table of ring positions by hash
// finds the rest; what neither finds is worked out and written at the ring's end.
template <class Key, class Value, std::size_t kRing, std::size_t kSlots>
class ReplayCache {
  static_assert((kSlots & (kSlots - 1)) == 0, "slots are a power of two");

 public:
  // The answer for `key`, from `work(key)` when not remembered; `hash` mixes the key's bits.
  template <class Work>
  Value get(const Key& key, std::uint64_t hash, Work&& work) {
    const Entry& next = ring_[cursor_];
    if (next.used && next.key == key) {
      cursor_ = cursor_ + 1 == kRing ? 0 : cursor_ + 1;
      return next.value;
    }
    return look_up(key, hash, std::forward<Work>(work));
  }

 private:
  struct Entry {
    Key key{};
    Value value{};
    bool used = false;
  };

  // Out of line, so the answer that follows the last one stays a few instructions.
  template <class Work>
  __attribute__((noinline)) Value look_up(const Key& key, std::uint64_t hash, Work&& work) {
    std::uint32_t& at = slots_[static_cast<std::size_t>(hash >> 32) & (kSlots - 1)];
    const Entry& found = ring_[at];
    if (found.used && found.key == key) {
      cursor_ = at + 1 == kRing ? 0 : at + 1;
      return found.value;
    }
    const std::uint32_t end = end_;
    ring_[end] = {key, work(key), true};
    at = end;
    end_ = end + 1 == kRing ? 0 : end + 1;
    cursor_ = end_;
    return ring_[end].value;
  }

  std::array<Entry, kRing> ring_{};
  std::array<std::uint32_t, kSlots> slots_{};
  std::uint32_t cursor_ = 0;
  std::uint32_t end_ = 0;
};

// A call site under a scope. A location's path is static text, so its address stands for its
// bytes.
struct ScopedCallSite {
  const char* file = nullptr;
  std::uint64_t scope = 0;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  friend bool operator==(const ScopedCallSite&, const ScopedCallSite&) = default;
};

// The ids of call sites under their scopes.
using CallSiteIds = ReplayCache<ScopedCallSite, Id, 4096, 1024>;

}  // namespace tovu_ui
