/*
 * Computes SHA-256 digests with OpenSSL and writes them as hex. A hasher is ready once
 * constructed, takes bytes through update and gives the digest in finish. Every OpenSSL step
 * passes through require, which ends the process on failure, so callers have no error to handle.
 * sha256 runs the cycle once, and sha256_matches compares its hex form.
 */
#include "net/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "net/libraries.h"

namespace orvik::net {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {

// Only memory exhaustion makes these fail, and no digest may be made up after it.
void require(bool ok) {
  if (!ok) {
    std::fputs("SHA-256 is unavailable\n", stderr);
    std::abort();
  }
}

void start(EVP_MD_CTX* ctx) {
  require(EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1);
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // Comes before the first OpenSSL call, which would set the library up with its own defaults.
  init_libraries();
  state_->ctx = EVP_MD_CTX_new();
  require(state_->ctx != nullptr);
  start(state_->ctx);
}

Sha256::~Sha256() = default;
// A moved-from hasher has no state: assign to it before calling update or finish.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  require(EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) == 1);
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) == 1 && length == digest.size());
  // A finished context takes no more bytes until it is started again.
  start(state_->ctx);
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0x3a gives "3", then "a".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

std::string hex(std::string_view bytes) {
  return hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool sha256_matches(std::string_view bytes, std::string_view expected) {
  return hex(sha256(bytes)) == expected;
}

}  // namespace orvik::net
