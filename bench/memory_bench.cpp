// Per-id memory against its floor: a plain unordered_map keyed by id with the identity hash,
// holding the values directly (no type check, no stamp).
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench_report.h"
#include "tovu_ui/memory.h"

namespace {

struct ScrollLike {
  float offset_x = 0, offset_y = 0, velocity = 0;
};

constexpr int kIds = 10'000;

}  // namespace

int main() {
  using tovu_ui::Id;
  using tovu_ui::Memory;
  std::mt19937_64 rng(1);
  std::vector<Id> ids(kIds);
  for (Id& id : ids) id = Id::with(Id{rng()});

  Memory memory;
  std::unordered_map<Id, ScrollLike, tovu_core::PassThroughHasher> plain;
  for (Id id : ids) {
    memory.get_or_default<ScrollLike>(id);
    plain[id];
  }
  // Reads in a shuffled order, as widgets of a frame would in another order than inserted.
  std::vector<Id> order = ids;
  std::shuffle(order.begin(), order.end(), rng);

  float sink = 0;
  double ours = bench::seconds_per_call([&] {
    for (Id id : order) sink += (memory.get_or_default<ScrollLike>(id).offset_x += 1);
  });
  double floor = bench::seconds_per_call([&] {
    for (Id id : order) sink += (plain[id].offset_x += 1);
  });
  bench::report("memory_get_or_default_hit_10000_ids", ours / kIds * 1e9, floor / kIds * 1e9,
                "ns/op");

  // One collection over 10,000 ids that all survive, then one that drops half of them.
  double gc_keep = bench::seconds_per_call([&] { memory.gc(tovu_ui::kMemoryLifetime); });
  double gc_keep_floor = bench::seconds_per_call(
      [&] { std::erase_if(plain, [](const auto& kv) { return kv.second.velocity > 1; }); });
  bench::report("memory_gc_10000_ids_kept", gc_keep / kIds * 1e9, gc_keep_floor / kIds * 1e9,
                "ns/entry");
  // The same collection looking at every entry, as one does once the oldest could have expired.
  double gc_walk = bench::seconds_per_call([&] { memory.gc_walking(tovu_ui::kMemoryLifetime); });
  bench::report("memory_gc_walking_10000_ids_kept", gc_walk / kIds * 1e9,
                gc_keep_floor / kIds * 1e9, "ns/entry");

  auto drop_half = [&](auto&& fill, auto&& collect) {
    double total = 0;
    int rounds = 0;
    for (; total < 0.2; ++rounds) {
      fill();
      auto start = std::chrono::steady_clock::now();
      collect();
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total / rounds;
  };
  double gc_drop = drop_half(
      [&] {
        for (std::size_t i = 0; i < ids.size(); ++i) {
          memory.set_now(std::chrono::seconds(i % 2 ? 0 : 10));
          memory.get_or_default<ScrollLike>(ids[i]);
        }
        memory.set_now(std::chrono::seconds(10));
      },
      [&] { memory.gc(tovu_ui::kMemoryLifetime); });
  double gc_drop_floor = drop_half(
      [&] {
        for (std::size_t i = 0; i < ids.size(); ++i) plain[ids[i]].velocity = i % 2 ? 2.0f : 0.0f;
      },
      [&] { std::erase_if(plain, [](const auto& kv) { return kv.second.velocity > 1; }); });
  bench::report("memory_gc_10000_ids_half_dropped", gc_drop / kIds * 1e9,
                gc_drop_floor / kIds * 1e9, "ns/entry");

  if (sink == 0.5f) fmt::print("\n");
  return 0;
}
