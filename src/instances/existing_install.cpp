/*
 * Tells which game build a folder holds by reading small windows of its executable and looking up
 * the PE time stamp or the Mach-O UUID found there. recognize_install chooses the Windows or the
 * Mac path by the files present; both read through read_part and end in found, which builds the
 * linked config. Failures travel up as RecognizeError values. install_programs repeats the path
 * choices of recognize_install, so the two have to change together.
 */
#include "instances/existing_install.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "common/try.h"
#include "format/byte_order.h"
#include "format/format.h"
#include "fs/files.h"
#include "gd/build_timestamp.h"
#include "gd/macho_uuid.h"
#include "platform/host/launch.h"
#include "platform/os_error.h"

namespace orvik::instances {
namespace {

constexpr std::string_view kWindowsExe = "GeometryDash.exe";
constexpr std::string_view kMacApp = "Geometry Dash.app";
// Recognition never reads a whole executable, only these windows of it.
constexpr std::size_t kPeWindow = 4096;
// Counted per slice: a slice that starts further into the file gets a window of its own.
constexpr std::size_t kMachOWindow = 65536;

// The false given for linked doesn't last: with_game_folder sets it to true along with the folder.
InstanceConfig found(gd::GdVersion version, gd::GdPlatform platform,
                     const std::filesystem::path& folder) {
  return InstanceConfig{std::move(version), std::nullopt, platform, false}.with_game_folder(folder);
}

std::expected<InstanceConfig, RecognizeError> recognize_windows(
    const std::filesystem::path& folder) {
  auto exe = folder / kWindowsExe;
  const std::vector<std::uint8_t> b = TRY(read_part(exe, 0, kPeWindow));
  // The DOS header is 64 bytes long and keeps the PE header's offset at byte 60, so the size has
  // to be checked before that read.
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z')
    return std::unexpected(RecognizeError{RecognizeError::NotWindows{}});
  // Held in 64 bits so that pe + 12 can't wrap: an offset of 0xFFFFFFFF gives 0x10000000B, which
  // is past the window and refused. The 12 bytes are the signature and the COFF header up to the
  // end of its time stamp, at bytes 8 to 11. A PE header beyond the window counts as NotWindows.
  std::uint64_t pe = format::le32(b, 60);
  if (pe + 12 > b.size() || std::memcmp(b.data() + pe, "PE\0\0", 4) != 0) {
    return std::unexpected(RecognizeError{RecognizeError::NotWindows{}});
  }
  std::uint32_t timestamp = format::le32(b, static_cast<std::size_t>(pe) + 8);
  auto version = gd::version_for_timestamp(timestamp);
  if (!version) return std::unexpected(RecognizeError{RecognizeError::UnknownBuild{timestamp}});
  return found(std::move(*version), gd::GdPlatform::Windows, folder);
}

}  // namespace

// std::visit needs an overload for each alternative, so a new kind of error won't compile until it
// has its text here.
std::string RecognizeError::message() const {
  struct Visitor {
    std::string operator()(const NothingHere&) const {
      return fmt::format("no {} or {} here", kWindowsExe, kMacApp);
    }
    std::string operator()(const Read& e) const {
      return fmt::format("couldn't read {}: {}", format::path_text(e.path),
                         platform::os_error_text(e.error));
    }
    std::string operator()(const NotWindows&) const {
      return fmt::format("{} isn't a windows program", kWindowsExe);
    }
    std::string operator()(const UnknownBuild& e) const {
      return fmt::format("unknown build (timestamp {})", e.timestamp);
    }
    std::string operator()(const NotMac&) const {
      return fmt::format("{} isn't a mac program", kMacApp);
    }
    std::string operator()(const UnknownMacBuild& e) const {
      return fmt::format("unknown mac build (uuid {})", e.uuid);
    }
  };
  return std::visit(Visitor{}, value);
}

std::expected<std::vector<std::uint8_t>, RecognizeError> read_part(
    const std::filesystem::path& path, std::uint64_t offset, std::size_t length) {
  auto failed = [&](int error) {
    return std::unexpected(
        RecognizeError{RecognizeError::Read{path, {error, std::system_category()}}});
  };
  // Offsets come from the file itself; one past what a seek can reach is an error, not a wrap.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return failed(EINVAL);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  std::vector<std::uint8_t> bytes(length);
  std::size_t got = 0;
  // pread may give fewer bytes than asked for, so it is repeated from where it stopped until the
  // window is full or the file ends.
  while (got < length) {
    ssize_t n = ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may change errno.
      int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Drops the zeros beyond what was read, so that callers' size checks see the real length.
  bytes.resize(got);
  return bytes;
}

// The first slice with a known UUID decides. Slices without a UUID are passed over; if none is
// known, the error names the first UUID seen, and if there was none at all it is NotMac.
std::expected<InstanceConfig, RecognizeError> recognize_mac(const std::filesystem::path& folder) {
  auto exe = folder / platform::host::kGameExecutable;
  const std::vector<std::uint8_t> head = TRY(read_part(exe, 0, kMachOWindow));
  auto slices = gd::macho_slices(head);
  if (!slices) return std::unexpected(RecognizeError{RecognizeError::NotMac{}});
  std::optional<gd::Uuid> first_unknown;
  for (std::uint64_t offset : *slices) {
    // A slice at offset 0 is already in head. A failed read of another slice ends the search with
    // that error.
    const std::vector<std::uint8_t> slice =
        offset == 0 ? head : TRY(read_part(exe, offset, kMachOWindow));
    auto uuid = gd::slice_uuid(slice);
    if (!uuid) continue;
    if (auto version = gd::version_for_uuid(*uuid)) {
      return found(std::move(*version), gd::GdPlatform::MacOs, folder);
    }
    if (!first_unknown) first_unknown = uuid;
  }
  if (first_unknown) {
    return std::unexpected(
        RecognizeError{RecognizeError::UnknownMacBuild{gd::uuid_text(*first_unknown)}});
  }
  return std::unexpected(RecognizeError{RecognizeError::NotMac{}});
}

std::vector<std::filesystem::path> install_programs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out{folder / kWindowsExe,
                                         folder / platform::host::kGameExecutable};
  // A path with a closing slash has no file name: "/a/Geometry Dash.app/" becomes "/a/Geometry
  // Dash.app", and its parent "/a" is the folder to look in.
  std::filesystem::path picked = folder.has_filename() ? folder : folder.parent_path();
  if (picked.filename() == kMacApp) {
    out.push_back(picked.parent_path() / platform::host::kGameExecutable);
  }
  return out;
}

std::expected<InstanceConfig, RecognizeError> recognize_install(
    const std::filesystem::path& folder) {
  // With both programs present the Windows one decides, and its error is returned without trying
  // the Mac one.
  if (orvik::fs::is_file(folder / kWindowsExe)) return recognize_windows(folder);
  if (orvik::fs::is_file(folder / platform::host::kGameExecutable)) return recognize_mac(folder);
  // The user may have picked the app bundle itself.
  std::filesystem::path picked = folder.has_filename() ? folder : folder.parent_path();
  // Whether the executable exists isn't checked here, so a bundle without one gives a Read error,
  // not NothingHere.
  if (picked.filename() == kMacApp) {
    return recognize_mac(picked.parent_path());
  }
  return std::unexpected(RecognizeError{RecognizeError::NothingHere{}});
}

}  // namespace orvik::instances
