/*
 * Tells whether a Windows executable has a section named ".bind", which Steam's DRM wrapper adds.
 * The start of the file is read into a fixed buffer and the PE headers are walked inside it. A
 * file that can't be read, is cut short or isn't a PE image counts as having no DRM.
 */
#include "launch/steam_drm.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvik::launch {

namespace {

constexpr std::size_t kHeaderRead = 4096;
// A PE section header takes 40 bytes and starts with its 8-byte name.
constexpr std::uint64_t kSectionEntry = 40;
// Padded with zeros to the full 8 bytes, all of which are compared, so ".bind2" doesn't match.
constexpr SectionName kBind = {'.', 'b', 'i', 'n', 'd', 0, 0, 0};

// Reads a little-endian number of up to 4 bytes: 4D 5A gives 0x5A4D. It doesn't check bounds, so
// callers make sure that at + size fits first.
std::uint32_t le(std::span<const unsigned char> b, std::uint64_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::uint64_t>(i)];
  return v;
}

}  // namespace

std::optional<std::vector<SectionName>> section_names(std::span<const unsigned char> bytes,
                                                      std::uint64_t table_offset,
                                                      std::uint16_t count) {
  // Entries only grow in offset, so the whole table fits when its last name does.
  if (count > 0) {
    // For 3 sections this is 40 * 2 + 8 = 88 bytes. The check below subtracts rather than adds, so
    // a huge table_offset can't wrap round.
    const std::uint64_t table_size = kSectionEntry * (count - 1u) + 8;
    if (table_offset > bytes.size() || bytes.size() - table_offset < table_size) {
      return std::nullopt;
    }
  }
  std::vector<SectionName> names(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    auto at = static_cast<std::ptrdiff_t>(table_offset + kSectionEntry * i);
    std::copy_n(bytes.begin() + at, 8, names[i].begin());
  }
  return names;
}

bool has_steam_drm_header(std::span<const unsigned char> bytes) {
  const std::uint64_t n = bytes.size();
  // The DOS header is 64 bytes long and holds the offset of the PE header at byte 60.
  if (n < 2 || le(bytes, 0, 2) != 0x5A4D || n < 64) return false;
  const std::uint64_t h = le(bytes, 60, 4);
  if (h + 4 > n || le(bytes, h, 4) != 0x4550) return false;
  if (h + 8 > n || h + 22 > n) return false;
  const auto sections = static_cast<std::uint16_t>(le(bytes, h + 6, 2));
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header: with h = 128 and 240 optional bytes it starts at 392.
  const std::uint64_t optional_header = le(bytes, h + 20, 2);
  // As section_names reads them, without making the list: asked every frame.
  const std::uint64_t table = h + 24 + optional_header;
  if (sections == 0 || table + kSectionEntry * (sections - 1u) + 8 > n) return false;
  for (std::uint64_t i = 0; i < sections; ++i) {
    auto at = static_cast<std::ptrdiff_t>(table + kSectionEntry * i);
    if (std::equal(kBind.begin(), kBind.end(), bytes.begin() + at)) return true;
  }
  return false;
}

bool has_steam_drm(const std::filesystem::path& exe) {
  return has_steam_drm(exe.c_str());
}

bool has_steam_drm(const char* exe) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer.
  int fd = ::open(exe, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::array<unsigned char, kHeaderRead> buf{};
  ssize_t n;
  do {
    n = ::read(fd, buf.data(), buf.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return false;
  return has_steam_drm_header(std::span(buf.data(), static_cast<std::size_t>(n)));
}

}  // namespace orvik::launch
