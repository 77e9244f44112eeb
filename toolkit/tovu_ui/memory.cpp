#include "tovu_ui/memory.h"

#include <algorithm>
#include <atomic>

namespace tovu_ui {

namespace {
constexpr std::size_t kFirstCapacity = 64;
// Shared by every memory, so a stamp never repeats, even across memories moved into each other.
std::atomic<std::uint64_t> additions{0};
}  // namespace

std::size_t Memory::index_of(Id id) const {
  if (slots_.empty()) return kNone;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(id);; i = (i + 1) & mask) {
    const Entry& e = slots_[i];
    if (!e.value) return kNone;
    if (e.id == id) return i;
  }
}

Memory::Entry& Memory::slot_for(Id id) {
  // At most three quarters full, so every probe run ends at a free slot.
  if ((size_ + 1) * 4 > slots_.size() * 3) grow();
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(id);; i = (i + 1) & mask) {
    Entry& e = slots_[i];
    if (!e.value) {
      // Claimed now; the caller stores a value before anything else looks at the table.
      e.id = id;
      ++size_;
      return e;
    }
    if (e.id == id) return e;
  }
}

void Memory::erase_at(std::size_t i) {
  std::size_t mask = slots_.size() - 1;
  slots_[i].value.reset();
  --size_;
  for (std::size_t j = (i + 1) & mask; slots_[j].value; j = (j + 1) & mask) {
    std::size_t k = home(slots_[j].id);
    // Entry j may fill the hole at i unless its home lies cyclically in (i, j].
    bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots_[i] = std::move(slots_[j]);
    i = j;
  }
}

void Memory::grow() {
  std::vector<Entry> old = std::move(slots_);
  slots_ = std::vector<Entry>(old.empty() ? kFirstCapacity : old.size() * 2);
  size_ = 0;
  for (Entry& e : old) {
    if (!e.value) continue;
    Entry& to = slot_for(e.id);
    to.last_used = e.last_used;
    to.value = std::move(e.value);
  }
}

void Memory::recount(const memory_detail::Holder* gone, const memory_detail::Holder* added) {
  if (gone) {
    for (TypeCount& c : census_) {
      if (c.type == gone->type) {
        --c.count;
        break;
      }
    }
  }
  if (!added) return;
  note_addition();
  for (TypeCount& c : census_) {
    if (c.type == added->type) {
      ++c.count;
      return;
    }
  }
  census_.push_back({added->type, 1});
}

void Memory::note_addition() {
  added_stamp_ = additions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Memory::gc(Duration lifetime) {
  // Nothing was stamped before the floor, so nothing is older than now_ - floor_.
  if (now_ - floor_ <= lifetime) return;
  gc_walking(lifetime);
}

void Memory::gc_walking(Duration lifetime) {
  Duration oldest = now_;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Closing a gap may move a later entry into slot i: look at it again.
    while (slots_[i].value) {
      Duration last = slots_[i].last_used;
      Duration age = last > now_ ? Duration::zero() : now_ - last;
      if (age <= lifetime) {
        oldest = std::min(oldest, last);
        break;
      }
      recount(slots_[i].value.get(), nullptr);
      erase_at(i);
    }
  }
  for (const std::unique_ptr<memory_detail::ShelfBase>& s : shelves_) {
    oldest = std::min(oldest, s->collect(now_, lifetime));
  }
  floor_ = oldest;
}

}  // namespace tovu_ui
