#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovu_text::opentype {

using Bytes = std::span<const std::uint8_t>;

// Big-endian reads at a fixed offset; none when the value does not fit before the end.
inline std::optional<std::uint8_t> read_u8_at(Bytes b, std::size_t off) {
  if (off >= b.size()) return std::nullopt;
  return b[off];
}
inline std::optional<std::uint16_t> read_u16_at(Bytes b, std::size_t off) {
  if (off > b.size() || b.size() - off < 2) return std::nullopt;
  return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]);
}
inline std::optional<std::int16_t> read_i16_at(Bytes b, std::size_t off) {
  auto v = read_u16_at(b, off);
  if (!v) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}
inline std::optional<std::uint32_t> read_u24_at(Bytes b, std::size_t off) {
  if (off > b.size() || b.size() - off < 3) return std::nullopt;
  return (std::uint32_t{b[off]} << 16) | (std::uint32_t{b[off + 1]} << 8) |
         std::uint32_t{b[off + 2]};
}
inline std::optional<std::uint32_t> read_u32_at(Bytes b, std::size_t off) {
  if (off > b.size() || b.size() - off < 4) return std::nullopt;
  return (std::uint32_t{b[off]} << 24) | (std::uint32_t{b[off + 1]} << 16) |
         (std::uint32_t{b[off + 2]} << 8) | std::uint32_t{b[off + 3]};
}

// Unchecked reads, for callers that have already checked the range.
inline std::uint16_t u16_unchecked(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t u32_unchecked(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// A forward cursor with big-endian reads. A read that does not fit fails and leaves the
// position where it was.
class Reader {
 public:
  explicit Reader(Bytes data, std::size_t position = 0) : data_(data), pos_(position) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  Bytes data() const { return data_; }

  std::optional<std::uint8_t> read_u8() { return advance(read_u8_at(data_, pos_), 1); }
  std::optional<std::int8_t> read_i8() {
    auto v = read_u8();
    if (!v) return std::nullopt;
    return static_cast<std::int8_t>(*v);
  }
  std::optional<std::uint16_t> read_u16() { return advance(read_u16_at(data_, pos_), 2); }
  std::optional<std::int16_t> read_i16() { return advance(read_i16_at(data_, pos_), 2); }
  // A signed 2.14 fixed-point value as a float.
  std::optional<float> read_f2dot14() {
    auto v = read_i16();
    if (!v) return std::nullopt;
    return static_cast<float>(*v) / 16384.0f;
  }
  bool skip(std::size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }

 private:
  template <class T>
  std::optional<T> advance(std::optional<T> v, std::size_t n) {
    if (v) pos_ += n;
    return v;
  }

  Bytes data_;
  std::size_t pos_;
};

}  // namespace tovu_text::opentype
