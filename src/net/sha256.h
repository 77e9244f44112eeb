#pragma once

// SHA-256 (FIPS 180-4) of downloaded bytes, whole or while they stream.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvik::net {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::string_view bytes);
  // The digest of everything given so far; the hasher starts over afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Sha256Digest sha256(std::string_view bytes);

// Two lower-case hexadecimal digits per byte, in order, nothing between them.
std::string hex(std::span<const std::uint8_t> bytes);
std::string hex(std::string_view bytes);

// The one check of downloaded bytes: their digest in lower-case hex equals `expected` exactly.
bool sha256_matches(std::string_view bytes, std::string_view expected);

}  // namespace orvik::net
