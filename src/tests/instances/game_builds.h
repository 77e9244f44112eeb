/*
 * Builds PE, thin Mach-O and universal files as byte vectors and writes them to disk. The builders
 * set fields at absolute offsets through the put helpers, which grow the buffer with zeros when a
 * field lies past its end. PE and Mach-O fields are little-endian here, the universal header
 * big-endian.
 */
#pragma once

// Small synthetic game executables: the few header bytes recognition reads, nothing else.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::testing {

using Bytes = std::vector<std::uint8_t>;
using UuidBytes = std::array<std::uint8_t, 16>;

// Lowest byte first: 0x014C becomes 4C 01 00 00.
inline void put_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline void put_be64(Bytes& b, std::size_t at, std::uint64_t v) {
  put_be32(b, at, static_cast<std::uint32_t>(v >> 32));
  put_be32(b, at + 4, static_cast<std::uint32_t>(v));
}

// An MZ stub whose PE header sits at pe_offset with the given COFF time stamp.
inline Bytes pe_file(std::uint32_t timestamp, std::uint32_t pe_offset = 0x80,
                     std::size_t size = 1024) {
  // The 24 bytes are the 4-byte signature and the 20-byte COFF header, so the header fits even
  // when a smaller size is asked for.
  Bytes b(std::max<std::size_t>(size, pe_offset + 24), 0);
  b[0] = 'M';
  b[1] = 'Z';
  put_le32(b, 60, pe_offset);
  b[pe_offset] = 'P';
  b[pe_offset + 1] = 'E';
  put_le32(b, pe_offset + 4, 0x014C);  // i386
  put_le32(b, pe_offset + 8, timestamp);
  return b;
}

inline UuidBytes uuid_of(std::string_view text) {
  UuidBytes out{};
  std::size_t i = 0;
  for (std::size_t k = 0; k + 1 < text.size() && i < 16;) {
    if (text[k] == '-') {
      ++k;
      continue;
    }
    // std::stoi throws on a pair that doesn't start with a hex digit. Text with fewer than 16
    // pairs leaves the remaining bytes zero.
    out[i++] = static_cast<std::uint8_t>(std::stoi(std::string(text.substr(k, 2)), nullptr, 16));
    k += 2;
  }
  return out;
}

// A thin 64-bit Mach-O slice: a segment command, then LC_UUID when a UUID is given.
inline Bytes macho_slice(const UuidBytes* uuid, std::uint32_t magic = 0xFEEDFACF) {
  Bytes b(32, 0);
  put_le32(b, 0, magic);
  put_le32(b, 16, uuid ? 2 : 1);
  put_le32(b, 32, 0x19);  // LC_SEGMENT_64
  put_le32(b, 36, 72);
  // Fills out the 72-byte command, so that the next one starts at 32 + 72 = 104.
  b.resize(32 + 72);
  if (uuid) {
    put_le32(b, 104, 0x1B);
    put_le32(b, 108, 24);
    // The buffer now ends at 112, right after the command's 8-byte head, so appending puts the
    // UUID in its place.
    b.insert(b.end(), uuid->begin(), uuid->end());
  }
  return b;
}

// A universal file of the slices, each at a 4096-byte boundary.
inline Bytes fat_file(const std::vector<Bytes>& slices, bool wide_entries = false) {
  Bytes b;
  put_be32(b, 0, wide_entries ? 0xCAFEBABF : 0xCAFEBABE);
  put_be32(b, 4, static_cast<std::uint32_t>(slices.size()));
  std::size_t entry = wide_entries ? 32 : 20;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    std::uint64_t offset = 4096 * (i + 1);
    std::size_t at = 8 + entry * i;
    if (wide_entries) {
      put_be64(b, at + 8, offset);
    } else {
      put_be32(b, at + 8, static_cast<std::uint32_t>(offset));
    }
    put_be32(b, at + (wide_entries ? 16 : 12), static_cast<std::uint32_t>(slices[i].size()));
  }
  for (std::size_t i = 0; i < slices.size(); ++i) {
    // Pads up to the offset given in the header. The next round's resize would cut a slice longer
    // than 4096 bytes, so slices must stay within that.
    b.resize(4096 * (i + 1));
    b.insert(b.end(), slices[i].begin(), slices[i].end());
  }
  return b;
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  write_text(path, std::string(bytes.begin(), bytes.end()));
}

inline std::filesystem::path mac_exe(const std::filesystem::path& folder) {
  return folder / "Geometry Dash.app" / "Contents" / "MacOS" / "Geometry Dash";
}

}  // namespace orvik::testing
