#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovu_text {

// The bytes of a font file: a static slice for the fonts carried in the program, or a shared
// buffer for fonts read at run time. The parsed Font owns it.
class FontData {
 public:
  static FontData from_static(std::span<const std::uint8_t> bytes) {
    FontData d;
    d.bytes_ = bytes;
    return d;
  }
  static FontData from_shared(std::shared_ptr<const std::vector<std::uint8_t>> buffer) {
    FontData d;
    d.bytes_ = buffer ? std::span<const std::uint8_t>(*buffer) : std::span<const std::uint8_t>();
    d.owner_ = std::move(buffer);
    return d;
  }

  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::shared_ptr<const std::vector<std::uint8_t>> owner_;
};

}  // namespace tovu_text
