/*
 * Reads just enough of a Mach-O executable to find its slices and a slice's UUID. A caller first
 * gets the slice offsets from the file's head, then passes the bytes at each offset to the second
 * function. Both check lengths before reading and return nothing when the bytes run out.
 */
#include "gd/macho_uuid.h"

#include <algorithm>

#include "format/byte_order.h"

namespace orvik::gd {
namespace {

constexpr std::uint32_t kFatMagic = 0xCAFEBABE;
constexpr std::uint32_t kFatMagic64 = 0xCAFEBABF;
constexpr std::uint32_t kMachMagic64 = 0xFEEDFACF;
constexpr std::uint32_t kLcUuid = 0x1B;
constexpr std::size_t kMachHeader64Size = 32;

}  // namespace

std::optional<std::vector<std::uint64_t>> macho_slices(std::span<const std::uint8_t> head) {
  if (head.size() < 4) return std::nullopt;
  // The fat header is big-endian, while the thin header accepted below is little-endian.
  std::uint32_t magic = format::be32(head, 0);
  if (magic == kFatMagic || magic == kFatMagic64) {
    if (head.size() < 8) return std::nullopt;
    std::uint32_t count = format::be32(head, 4);
    // Both entry layouts keep the slice offset 8 bytes in, as 32 or 64 bits. Two 32-bit entries
    // start at 8 and 28, so head needs 48 bytes.
    std::size_t entry_size = magic == kFatMagic ? 20 : 32;
    // The count comes from the file: every entry must lie in head before it is believed.
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t entry = 8 + entry_size * i;
      if (entry + entry_size > head.size()) return std::nullopt;
      offsets.push_back(magic == kFatMagic ? format::be32(head, entry + 8)
                                           : format::be64(head, entry + 8));
    }
    return offsets;
  }
  if (format::le32(head, 0) == kMachMagic64) return std::vector<std::uint64_t>{0};
  return std::nullopt;
}

std::optional<Uuid> slice_uuid(std::span<const std::uint8_t> slice) {
  // Twenty bytes reach just past the command count at offset 16.
  if (slice.size() < 20 || format::le32(slice, 0) != kMachMagic64) return std::nullopt;
  std::uint32_t commands = format::le32(slice, 16);
  std::size_t at = kMachHeader64Size;
  for (std::uint32_t i = 0; i < commands; ++i) {
    if (at + 8 > slice.size()) return std::nullopt;
    if (format::le32(slice, at) == kLcUuid) {
      if (at + 24 > slice.size()) return std::nullopt;
      Uuid uuid;
      std::copy_n(slice.begin() + static_cast<std::ptrdiff_t>(at + 8), 16, uuid.begin());
      return uuid;
    }
    std::uint32_t size = format::le32(slice, at + 4);
    // A zero size would leave the loop reading the same command again until the count ran out.
    if (size == 0) return std::nullopt;
    at += size;
  }
  return std::nullopt;
}

}  // namespace orvik::gd
