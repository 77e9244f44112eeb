#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>
#include <unordered_map>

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

// Per parent, how often a call-site id was asked for in this pass, so one call site in a loop
// still gives distinct ids. Starts empty with every pass.
class ImplicitIdCounters {
 public:
  // The id itself on first use under `parent`; the finaliser of (id, n) for the n-th repeat.
  Id count(NodeIndex parent, Id id);
  void clear() { counts_.clear(); }

 private:
  struct Key {
    NodeIndex parent;
    Id id;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return static_cast<std::size_t>(k.id.value ^
                                      (std::uint64_t{k.parent} * 0x9e3779b97f4a7c15ULL));
    }
  };
  std::unordered_map<Key, std::uint32_t, KeyHash> counts_;
};

// The n-th repeat of an id (n >= 1).
constexpr Id repeated_id(Id id, std::uint32_t n) {
  tovu_core::IdHasher h;
  h.write_int(id.value);
  h.write_int(n);
  return Id{h.finish()};
}

}  // namespace tovu_ui
