#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tovu_core {

// The 64-bit finaliser that spreads FNV-1a's output over all bits.
constexpr std::uint64_t fmix64(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// FNV-1a over the byte stream of a key. Integers write their bytes little-endian at their own
// width; strings their UTF-8 bytes and one 0xFF; tuples and pairs their elements in order.
class IdHasher {
 public:
  constexpr void write_byte(std::uint8_t b) { state_ = (state_ ^ b) * 0x100000001b3ULL; }
  template <class T>
    requires std::is_integral_v<T>
  constexpr void write_int(T v) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      write_byte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(u) >> (8 * i)));
    }
  }
  constexpr void write_str(std::string_view s) {
    for (char c : s) write_byte(static_cast<std::uint8_t>(c));
    write_byte(0xFF);
  }
  constexpr std::uint64_t finish() const { return fmix64(state_); }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

template <class T>
  requires std::is_integral_v<T>
constexpr void write_key(IdHasher& h, T v) {
  h.write_int(v);
}
constexpr void write_key(IdHasher& h, std::string_view s) { h.write_str(s); }
constexpr void write_key(IdHasher& h, const char* s) { h.write_str(s); }
inline void write_key(IdHasher& h, const std::string& s) { h.write_str(s); }
template <class... Ts>
constexpr void write_key(IdHasher& h, const std::tuple<Ts...>& t) {
  std::apply([&](const auto&... e) { (write_key(h, e), ...); }, t);
}
template <class A, class B>
constexpr void write_key(IdHasher& h, const std::pair<A, B>& p) {
  write_key(h, p.first);
  write_key(h, p.second);
}

// Identity of a UI node or of remembered state, stable across frames and runs.
struct Id {
  std::uint64_t value = 0;

  // Hash of the parent's 8 bytes followed by the key's byte stream.
  template <class... Keys>
  static constexpr Id with(Id parent, const Keys&... keys) {
    IdHasher h;
    h.write_int(parent.value);
    (write_key(h, keys), ...);
    return Id{h.finish()};
  }

  friend constexpr bool operator==(Id, Id) = default;
  friend constexpr auto operator<=>(Id, Id) = default;
};

// An Id is already well mixed: maps keyed by it use its value as the hash.
struct PassThroughHasher {
  constexpr std::size_t operator()(Id id) const { return static_cast<std::size_t>(id.value); }
};

}  // namespace tovu_core
