/*
 * Hashes the drawing state that a chain of push commands builds up. `extend` feeds the parent hash
 * and the parameters of one push into a fresh hasher, so a result depends on the whole chain and
 * its order. The hasher gathers bytes into 8-byte words, mixes whole words into its state and
 * holds the rest in `tail_` until more bytes or `finish` come.
 */
#include "tovu_gfx/damage/context_hash.h"

#include <bit>
#include <cstring>

#include "tovu_gfx/overloaded.h"

namespace tovu_gfx::damage {

namespace {

[[gnu::always_inline]] inline void sip_round(std::uint64_t (&v)[4]) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

// Up to 8 bytes as a little-endian word.
std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t m = 0;
  if (n == 8 && std::endian::native == std::endian::little) {
    std::memcpy(&m, p, 8);
    return m;
  }
  // Byte i lands at bit 8 * i whatever the host's byte order, matching the copy above.
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
  return m;
}

}  // namespace

// One round per word is the 1 in SipHash-1-3; the word goes in on both sides of it.
void SipHasher13::compress(std::uint64_t m) {
  v_[3] ^= m;
  sip_round(v_);
  v_[0] ^= m;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  // Fills up the pending word first. With 3 bytes waiting and 10 arriving, 5 complete the word and
  // the other 5 become the new tail.
  if (tail_len_ != 0) {
    const std::size_t k = std::min(8 - tail_len_, n);
    tail_ |= load_le(p, k) << (8 * tail_len_);
    tail_len_ += k;
    p += k;
    n -= k;
    if (tail_len_ < 8) return;
    compress(tail_);
  }
  // Whole words straight from the input: text keys are hashed on every lookup.
  for (; n >= 8; p += 8, n -= 8) compress(load_le(p, 8));
  // At most 7 bytes are left, and the former tail was empty or has just been compressed, so
  // overwriting loses nothing.
  tail_ = load_le(p, n);
  tail_len_ = n;
}

void SipHasher13::write_u64(std::uint64_t v) {
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
  write(bytes);
}

void SipHasher13::write_f32(float v) {
  // Hashes the bit pattern, so 0.0 and -0.0 give different input although they compare equal.
  std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  write(bytes);
}

std::uint64_t SipHasher13::finish() const {
  // Works on a copy, so the hasher can take more bytes afterwards.
  SipHasher13 s = *this;
  // The tail fills at most the low 56 bits. The length byte on top tells an empty input from a
  // single zero byte.
  std::uint64_t b = (std::uint64_t{length_ & 0xff} << 56) | s.tail_;
  s.compress(b);
  s.v_[2] ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(s.v_);
  return s.v_[0] ^ s.v_[1] ^ s.v_[2] ^ s.v_[3];
}

std::uint64_t extend(std::uint64_t parent, const DrawCmd& command) {
  SipHasher13 h;
  h.write_u64(parent);
  if (const auto* p = std::get_if<cmd::PushTransform>(&command)) {
    const Transform& t = p->transform;
    // Images of the origin and the two unit points.
    const Vec2 points[3] = {{0, 0}, {1, 0}, {0, 1}};
    for (const Vec2& q : points) {
      // A translation by (5, 7) yields (5, 7), (6, 7) and (5, 8).
      h.write_f32(t.a * q.x + t.c * q.y + t.e);
      h.write_f32(t.b * q.x + t.d * q.y + t.f);
    }
  } else if (const auto* p = std::get_if<cmd::PushClip>(&command)) {
    const Shape& shape = p->shape;
    // Keeps a rectangle and an ellipse with the same four numbers apart.
    h.write_u64(shape.index());
    auto write_rect = [&h](const Rect& r) {
      h.write_f32(r.min.x);
      h.write_f32(r.min.y);
      h.write_f32(r.max.x);
      h.write_f32(r.max.y);
    };
    std::visit(Overloaded{
                   [&](const Rect& r) { write_rect(r); },
                   [&](const RoundedRect& rr) {
                     write_rect(rr.rect);
                     for (float radius : rr.radii) h.write_f32(radius);
                   },
                   [&](const Ellipse& e) {
                     h.write_f32(e.center.x);
                     h.write_f32(e.center.y);
                     h.write_f32(e.radii.x);
                     h.write_f32(e.radii.y);
                   },
                   [&](const Path& path) {
                     h.write_u64(static_cast<std::uint64_t>(path.fill_rule));
                     if (!path.data) return;
                     for (PathVerb v : path.verbs()) h.write_u64(static_cast<std::uint64_t>(v));
                     for (const Vec2& q : path.points()) {
                       h.write_f32(q.x);
                       h.write_f32(q.y);
                     }
                   },
               },
               shape.base());
  } else if (const auto* p = std::get_if<cmd::PushLayer>(&command)) {
    h.write_f32(p->opacity);
    h.write_u64(static_cast<std::uint64_t>(p->blend));
    // The flag separates a layer without a cache key from one whose key is 0.
    h.write_u64(p->cache_key.has_value() ? 1 : 0);
    if (p->cache_key) h.write_u64(*p->cache_key);
  }
  return h.finish();
}

}  // namespace tovu_gfx::damage
