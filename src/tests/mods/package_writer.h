#pragma once

// Small writers of the archives the Geode loader arrives in, for fixtures made at test time:
// odc cpio, gzip and zlib streams, xar packages and zips. They write what a test asks for,
// broken or not.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../support/files.h"
#include "../support/zip_writer.h"
#include "test_support/temp_dir.h"

namespace orvik::testing {

using test_support::TempDir;

struct CpioEntry {
  std::string name;
  std::string data;
  std::uint32_t mode = 0100644;  // a regular file
};

// One odc header; the fields are the octal numbers given, padded with zeros.
inline std::string cpio_header(std::uint64_t mode, std::uint64_t name_size,
                               std::uint64_t file_size) {
  return fmt::format("070707{:06o}{:06o}{:06o}{:06o}{:06o}{:06o}{:06o}{:011o}{:06o}{:011o}", 0, 0,
                     mode, 0, 0, 1, 0, 0, name_size, file_size);
}

inline std::string cpio_entry(const CpioEntry& e) {
  return cpio_header(e.mode, e.name.size() + 1, e.data.size()) + e.name + '\0' + e.data;
}

inline std::string cpio_trailer() {
  return cpio_entry({"TRAILER!!!", "", 0});
}

inline std::string cpio_odc(const std::vector<CpioEntry>& entries, bool trailer = true) {
  std::string out;
  for (const auto& e : entries) out += cpio_entry(e);
  if (trailer) out += cpio_trailer();
  return out;
}

inline void put_be(std::string& out, std::uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xff);
}

// Deflates in pieces, so tests can make huge streams from a small repeated piece.
class Deflater {
 public:
  // window_bits: 15 for zlib, 31 for gzip, -15 for raw deflate.
  explicit Deflater(int window_bits, int level = Z_BEST_SPEED) {
    EXPECT_EQ(deflateInit2(&s_, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  }
  ~Deflater() { deflateEnd(&s_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void add(std::string_view bytes) { out_ += run(bytes, Z_NO_FLUSH); }
  std::string finish() {
    out_ += run({}, Z_FINISH);
    return std::move(out_);
  }

  // Deflates bytes with the given flush and gives what that call produced, apart from add's.
  std::string run(std::string_view bytes, int flush) {
    std::string out;
    s_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s_.avail_in = static_cast<uInt>(bytes.size());
    char buffer[1 << 16];
    int code = Z_OK;
    do {
      s_.next_out = reinterpret_cast<Bytef*>(buffer);
      s_.avail_out = sizeof buffer;
      code = deflate(&s_, flush);
      out.append(buffer, sizeof buffer - s_.avail_out);
    } while (s_.avail_out == 0 || (flush == Z_FINISH && code != Z_STREAM_END));
    return out;
  }

 private:
  z_stream s_{};
  std::string out_;
};

// A raw deflate stream with the CRC-32 and length of what it holds.
struct RawDeflate {
  std::string data;
  uLong crc = 0;
  std::uint64_t size = 0;
};

// prefix, `repeats` copies of piece, then suffix, deflated in no time however large: after a
// full flush the compressor starts afresh, so every copy of piece compresses to the same block.
inline RawDeflate repeated_deflate(std::string_view prefix, std::string_view piece, int repeats,
                                   std::string_view suffix) {
  Deflater deflater(-15);
  auto run = [&](std::string_view bytes, int flush) { return deflater.run(bytes, flush); };
  auto crc_of = [](std::string_view b) {
    return crc32(0, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size()));
  };
  RawDeflate out;
  out.data = run(prefix, Z_FULL_FLUSH);
  const std::string block = run(piece, Z_FULL_FLUSH);
  EXPECT_EQ(run(piece, Z_FULL_FLUSH), block);
  for (int i = 0; i < repeats; ++i) out.data += block;
  out.data += run(suffix, Z_FINISH);
  out.crc = crc_of(prefix);
  const uLong piece_crc = crc_of(piece);
  for (int i = 0; i < repeats; ++i) {
    out.crc = crc32_combine(out.crc, piece_crc, static_cast<z_off_t>(piece.size()));
  }
  out.crc = crc32_combine(out.crc, crc_of(suffix), static_cast<z_off_t>(suffix.size()));
  out.size = prefix.size() + piece.size() * static_cast<std::uint64_t>(repeats) + suffix.size();
  return out;
}

// The gzip member (RFC 1952) around a raw deflate stream.
inline std::string gzip_member(const RawDeflate& d) {
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  out += d.data;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(d.crc >> (8 * i) & 0xff);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(d.size >> (8 * i) & 0xff);
  return out;
}

// Raw deflate of stored blocks: no compressor, so no allocation to speak of.
inline RawDeflate stored_deflate(std::string_view bytes) {
  RawDeflate out;
  do {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 65535);
    out.data += static_cast<char>(n == bytes.size() ? 1 : 0);  // final block, stored
    const auto len = static_cast<std::uint16_t>(n);
    const auto nlen = static_cast<std::uint16_t>(~len);
    out.data += {static_cast<char>(len & 0xff), static_cast<char>(len >> 8),
                 static_cast<char>(nlen & 0xff), static_cast<char>(nlen >> 8)};
    out.data.append(bytes.substr(0, n));
    out.crc = crc32(out.crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    out.size += n;
    bytes.remove_prefix(n);
  } while (!bytes.empty());
  return out;
}

inline std::string gzip(std::string_view bytes) {
  Deflater d(31);
  d.add(bytes);
  return d.finish();
}

// A zlib stream (RFC 1950) of stored blocks.
inline std::string zlib_stream(std::string_view bytes) {
  std::string out = "\x78\x01" + stored_deflate(bytes).data;
  put_be(out,
         adler32(1, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())),
         4);
  return out;
}

// A xar archive: the 28-byte header, the compressed table of contents, the heap.
inline std::string xar(std::string_view toc_xml, std::string_view heap) {
  const std::string toc = zlib_stream(toc_xml);
  std::string out = "xar!";
  put_be(out, 28, 2);
  put_be(out, 1, 2);
  put_be(out, toc.size(), 8);
  put_be(out, toc_xml.size(), 8);
  put_be(out, 0, 4);  // no checksum
  out += toc;
  out += heap;
  return out;
}

// A table of contents as an installer package writes it: a Distribution file first, then the
// Payload. The offsets are written as given.
inline std::string installer_toc(std::string_view payload_offset, std::string_view payload_length) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xar>\n <toc>\n"
      "  <file id=\"1\">\n   <data>\n    <length>5</length>\n    <offset>0</offset>\n"
      "    <size>5</size>\n   </data>\n   <name>Distribution</name>\n  </file>\n"
      "  <file id=\"2\">\n   <data>\n    <length>{}</length>\n    <offset>{}</offset>\n"
      "   </data>\n   <name>Payload</name>\n   <type>file</type>\n  </file>\n </toc>\n</xar>\n",
      payload_length, payload_offset);
}

// An installer package whose Payload is the gzip-compressed odc archive of the entries.
inline std::string installer(const std::vector<CpioEntry>& entries) {
  const std::string payload = gzip(cpio_odc(entries));
  return xar(installer_toc("5", std::to_string(payload.size())), "<pkg>" + payload);
}

// The three libraries every package must carry, with recognisable contents.
inline std::vector<CpioEntry> loader_entries() {
  return {{"./Geode.dylib", "geode"},
          {"./GeodeBootstrapper.dylib", "bootstrapper"},
          {"./libfmod.dylib", "geode's fmod"}};
}

inline void put_le(std::string& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
}

// A one-entry zip of `repeats` copies of piece, deflated, with the uncompressed size it
// declares given separately so that it can lie.
inline std::string bomb_zip(std::string_view name, std::string_view piece, int repeats,
                            std::uint64_t declared) {
  const RawDeflate deflated = repeated_deflate("", piece, repeats, "");
  const std::string& data = deflated.data;
  const uLong crc = deflated.crc;
  auto fields = [&](std::string& out) {
    put_le(out, 20, 2);  // version needed
    put_le(out, 0, 2);   // flags
    put_le(out, 8, 2);   // deflate
    put_le(out, 0, 4);   // time and date
    put_le(out, crc, 4);
    put_le(out, data.size(), 4);
    put_le(out, declared, 4);
    put_le(out, name.size(), 2);
    put_le(out, 0, 2);  // extra
  };
  std::string out;
  put_le(out, 0x04034b50, 4);
  fields(out);
  out += name;
  out += data;
  const std::size_t central = out.size();
  put_le(out, 0x02014b50, 4);
  put_le(out, 20, 2);  // made by
  fields(out);
  put_le(out, 0, 2);  // comment
  put_le(out, 0, 2);  // disk
  put_le(out, 0, 2);  // internal attributes
  put_le(out, 0, 4);  // external attributes
  put_le(out, 0, 4);  // local header offset
  out += name;
  const std::size_t central_size = out.size() - central;
  put_le(out, 0x06054b50, 4);
  put_le(out, 0, 4);
  put_le(out, 1, 2);
  put_le(out, 1, 2);
  put_le(out, central_size, 4);
  put_le(out, central, 4);
  put_le(out, 0, 2);
  return out;
}

}  // namespace orvik::testing
