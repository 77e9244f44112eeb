/*
 * Turns a release archive into the program at the executable's path. install downloads the bytes
 * and hands them to install_archive, which checks digest and length before it touches the disk,
 * unpacks into the staging folder and renames the one program file into place. While unpacking, a
 * single Budget is shared by the readers of the entries, so the cap holds for the archive as a
 * whole. Links are only collected at first: the list guards the entries that follow, and the real
 * links are made last.
 */
#include "update/apply.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <iterator>
#include <memory>
#include <optional>
#include <span>

#include "common/try.h"
#include "fmt/format.h"
#include "format/format.h"
#include "format/zip_buffer.h"
#include "fs/files.h"
#include "mods/geode_install.h"
#include "net/request.h"
#include "net/sha256.h"
#include "platform/process.h"

namespace orvik::update {

namespace stdfs = std::filesystem;

namespace {

UpdateError broken(std::string text) {
  return UpdateError{UpdateError::BrokenDownload{std::move(text)}};
}

UpdateError io(const fs::IoError& error) {
  return UpdateError{UpdateError::Io{error.message()}};
}

using format::ZipFile;

// The name as written, when it stays inside the staging folder.
bool is_enclosed(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  // A drive or device prefix.
  if (name.size() >= 2 && name[1] == ':') return false;
  // Depth below the staging folder, with either slash as a separator. "a/../b" goes 1, 0, 1 and
  // passes; "a/../../b" meets its second ".." at level 0 and is refused, even though a later part
  // could lead back in.
  int level = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (level == 0) return false;
      --level;
    } else if (!part.empty() && part != ".") {
      ++level;
    }
    // For a name without a trailing slash this steps one past the end, which stops the loop; after
    // a trailing slash one more, empty part is read and ignored.
    start = end + 1;
  }
  return true;
}

// Stricter than is_enclosed: one ".." component refuses the target, even where it would resolve
// inside the staging folder. Whole components are compared, so "a..b" is fine.
bool is_safe_link_target(std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  for (const stdfs::path& part : stdfs::path(target)) {
    if (part == "..") return false;
  }
  return true;
}

// Nothing is returned when the archive gives no usable attributes; unpack then treats the entry as
// a plain file and leaves its permissions as written.
std::optional<unsigned> unix_mode(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) {
    return std::nullopt;
  }
  if (attributes == 0) return std::nullopt;
  // Unix archivers keep the whole mode, type bits included, in the upper half: 0x81A40000 gives
  // 0100644.
  if (system == ZIP_OPSYS_UNIX) return attributes >> 16;
  if (system == ZIP_OPSYS_DOS) {
    unsigned mode = (attributes & 0x10) != 0 ? 040775 : 0100664;
    // The read-only flag clears the write bits and, with this mask, the type bits too: 0100664
    // becomes 0444.
    if ((attributes & 0x01) != 0) mode &= 0555;
    return mode;
  }
  return std::nullopt;
}

struct Link {
  std::string name;
  std::string target;
};

// True when a folder on the way to the entry is one of the archive's links, as written or
// after "." and ".." are resolved.
bool passes_through_link(const std::vector<Link>& links, std::string_view name) {
  if (links.empty()) return false;
  stdfs::path prefix;
  const stdfs::path whole(name);
  for (auto it = whole.begin(); it != whole.end(); ++it) {
    // The last component is the entry itself, not a folder on the way. A name like "lib/" ends in
    // an empty component, so there "lib" is still checked.
    if (std::next(it) == whole.end()) break;
    prefix /= *it;
    // With a link "lib", the entry "a/../lib/x" builds up "a", "a/.." and "a/../lib"; the last
    // normalizes to "lib" and matches.
    const stdfs::path at = prefix.lexically_normal();
    for (const Link& link : links) {
      if (stdfs::path(link.name).lexically_normal() == at) return true;
    }
  }
  return false;
}

UpdateError too_big(std::uint64_t cap) {
  return broken(fmt::format("it unpacks to more than {} bytes", cap));
}

// What the archive's entries have unpacked to so far, against the cap.
struct Budget {
  std::uint64_t cap;
  std::uint64_t left = cap;

  bool take(std::uint64_t bytes) {
    // Compared before subtracting, so the unsigned remainder can't wrap. With 40 left, a piece of
    // 50 is refused and the 40 stay.
    if (bytes > left) return false;
    left -= bytes;
    return true;
  }
};

// An entry's bytes a piece at a time, counted against the budget as they come out: its
// declared size may lie.
class EntryReader {
 public:
  EntryReader(zip_file_t* file, Budget& budget) : file_(file), budget_(budget) {}

  std::expected<std::size_t, UpdateError> read(std::span<char> into) {
    const zip_int64_t n = zip_fread(file_.get(), into.data(), into.size());
    if (n < 0) {
      return std::unexpected(
          io(fs::error_with_text(std::errc::io_error, zip_file_strerror(file_.get()))));
    }
    // A read of 0 bytes marks the entry's end and fits even a spent budget. The piece is already
    // in the caller's buffer here, but an error keeps it from being used.
    if (!budget_.take(static_cast<std::uint64_t>(n))) return std::unexpected(too_big(budget_.cap));
    return static_cast<std::size_t>(n);
  }

 private:
  ZipFile file_;
  // Borrowed from unpack, which must keep it alive longer than the reader.
  Budget& budget_;
};

// A link's target: a short text.
std::expected<std::string, UpdateError> read_link_target(EntryReader& reader) {
  constexpr std::size_t kLinkCap = 4096;
  std::string bytes;
  char buffer[1024];
  for (;;) {
    const std::size_t n = TRY(reader.read(buffer));
    if (n == 0) return bytes;
    bytes.append(buffer, n);
    // Checked after each piece, so at most 1024 bytes are held beyond the cap. A target of exactly
    // 4096 bytes passes.
    if (bytes.size() > kLinkCap) return std::unexpected(broken("bad link in zip"));
  }
}

// A file entry written to disk as it unpacks.
std::expected<void, UpdateError> unpack_file(EntryReader& reader, const stdfs::path& target) {
  std::optional<UpdateError> fault;
  const fs::Pieces pieces = [&](std::span<char> into) -> std::expected<std::size_t, fs::IoError> {
    auto n = reader.read(into);
    if (n) return *n;
    // The disk layer's callback can only return an IoError, so the real cause is kept aside here
    // and takes precedence over the write error below. Without it, an archive over the cap would
    // be reported as a disk failure.
    fault = std::move(n.error());
    return std::unexpected(fs::error_with_text(std::errc::io_error, "unpacking stopped"));
  };
  if (auto written = fs::write_durable_from(target, pieces); !written) {
    if (fault) return std::unexpected(std::move(*fault));
    return std::unexpected(io(written.error()));
  }
  return {};
}

// Every entry into the staging folder in archive order, then the links, so that no entry is
// ever written through a link the archive made.
std::expected<void, UpdateError> unpack(std::string_view archive, const stdfs::path& staging,
                                        std::uint64_t unpacked_cap) {
  format::ZipArchive zip = TRY(format::open_zip_buffer(archive), broken);

  std::vector<Link> links;
  Budget budget{unpacked_cap};
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.get(), index, ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0) {
      return std::unexpected(broken(zip_strerror(zip.get())));
    }
    const std::string name = stat.name;
    if (!is_enclosed(name))
      return std::unexpected(broken(fmt::format("bad path in zip: {}", name)));
    const stdfs::path target = staging / name;
    // Sees only links listed earlier in the archive. A link listed after an entry that uses its
    // name as a folder is caught in the final loop, where the folder already exists.
    if (passes_through_link(links, name)) {
      return std::unexpected(broken(fmt::format("bad path in zip: {}", name)));
    }
    if (name.ends_with('/') || name.ends_with('\\')) {
      TRY(fs::make_dirs(target), io);
      continue;
    }
    // An archive needn't list a folder before the files in it.
    TRY(fs::make_dirs(target.parent_path()), io);
    // Refused before a byte is unpacked when the archive says as much itself.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > budget.left) {
      return std::unexpected(too_big(unpacked_cap));
    }
    zip_file_t* opened_entry = zip_fopen_index(zip.get(), index, 0);
    if (opened_entry == nullptr) return std::unexpected(broken(zip_strerror(zip.get())));
    // The reader takes over the opened entry, so the early returns below need no closing of their
    // own.
    EntryReader reader(opened_entry, budget);
    std::optional<unsigned> mode = unix_mode(zip.get(), index);
    // Both bits of the link type must be set: a regular file's 0100644 has only 0100000 of them
    // and doesn't match.
    if (mode && (*mode & 0120000) == 0120000) {
      std::string link_target = TRY(read_link_target(reader));
      if (!is_safe_link_target(link_target)) {
        return std::unexpected(broken(fmt::format("bad link in zip: {}", link_target)));
      }
      links.push_back(Link{name, std::move(link_target)});
      continue;
    }
    TRY(unpack_file(reader, target));
    // Only the permission bits are passed on: 0100755 becomes 0755.
    if (mode) TRY(fs::set_mode(target, static_cast<stdfs::perms>(*mode & 07777)), io);
  }
  for (const Link& link : links) {
    // A link never replaces what another entry made.
    std::error_code ec;
    // The status is that of the name itself, so a dangling link counts as existing too. Of two
    // links with the same name, the second is refused.
    if (stdfs::exists(stdfs::symlink_status(staging / link.name, ec))) {
      return std::unexpected(broken(fmt::format("bad path in zip: {}", link.name)));
    }
    // The disk layer has no link operation; a link holds no data to flush.
    stdfs::create_symlink(link.target, staging / link.name, ec);
    if (ec) return std::unexpected(io_error(ec));
  }
  return {};
}

}  // namespace

// The comparison is of text, so an upper-case digest never matches; parse_release lower-cases the
// one it puts in a Release.
bool verify(std::string_view bytes, std::string_view expected) {
  return net::sha256_matches(bytes, expected);
}

stdfs::path sibling(const stdfs::path& path, std::string_view tag) {
  stdfs::path out = path;
  out += ".";
  out += std::string(tag);
  return out;
}

std::expected<void, std::error_code> remove_dir(const stdfs::path& dir) {
  TRY(fs::remove_all(dir), fs::error_code);
  return {};
}

// The kernel adds " (deleted)" to this link's text once the running file has been replaced, so the
// path has to be taken before an install.
std::expected<stdfs::path, std::error_code> running_executable() {
  std::error_code ec;
  stdfs::path exe = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec);
  return exe;
}

std::vector<std::string> own_arguments() {
  auto text = fs::read_file("/proc/self/cmdline");
  std::vector<std::string> args;
  if (!text) return args;
  std::size_t start = 0;
  // Each argument ends in a NUL: "orvik\0--a\0" yields "orvik" and "--a", and the first is dropped
  // below. Empty arguments in between are kept.
  while (start < text->size()) {
    std::size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    args.emplace_back(text->substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

void clean_up_old_files(const stdfs::path& executable) {
  for (std::string_view tag : {"old", "new"}) {
    std::error_code ec;
    // Links and folders with these names are left alone, since the name itself must be a regular
    // file.
    if (stdfs::is_regular_file(stdfs::symlink_status(sibling(executable, tag), ec))) {
      (void)fs::remove(sibling(executable, tag));
    }
  }
  (void)remove_dir(executable.parent_path() / kStagingName);
}

std::expected<stdfs::path, UpdateError> install_archive(const Release& release,
                                                        std::string_view archive,
                                                        const stdfs::path& executable,
                                                        std::uint64_t unpacked_cap) {
  // Done before anything on disk changes. A release size of 0 means the feed gave none, and the
  // digest alone decides.
  if (!verify(archive, release.sha256) || (release.size != 0 && archive.size() != release.size)) {
    return std::unexpected(UpdateError{UpdateError::ChecksumMismatch{}});
  }
  // The program is one file: a folder at its name is the user's, never replaced.
  const auto folder_in_place = [&] {
    return UpdateError{UpdateError::NotInstallable{
        fmt::format("{} is a folder, move it away first", format::home_relative(executable))}};
  };
  std::error_code ec;
  // A missing executable passes this check, so the program can also be installed where none exists
  // yet.
  if (stdfs::is_directory(stdfs::symlink_status(executable, ec))) {
    return std::unexpected(folder_in_place());
  }
  // In the executable's own folder, so that the final rename normally stays on one file system.
  const stdfs::path staging = executable.parent_path() / kStagingName;
  // Leftovers of an interrupted install would otherwise mix with the new entries and could make
  // unpack refuse a link whose name is taken.
  TRY(remove_dir(staging), io_error);
  TRY(fs::make_dirs(staging), io);
  // A refused archive leaves nothing of itself behind.
  const auto refuse = [&](UpdateError error) {
    (void)remove_dir(staging);
    return std::unexpected(std::move(error));
  };
  if (auto unpacked = unpack(archive, staging, unpacked_cap); !unpacked)
    return refuse(unpacked.error());
  const stdfs::path program = staging / kProgramName;
  // Not through a link: the rename below would move the link itself into place.
  if (!stdfs::is_regular_file(stdfs::symlink_status(program, ec))) {
    return refuse(broken("it has no orvik"));
  }
  // Set whatever mode the archive gave, because the program must be executable to be relaunched.
  if (auto set = fs::set_mode(program, static_cast<stdfs::perms>(0755)); !set) {
    return refuse(io(set.error()));
  }
  // The one step that changes the executable, so every failure before it leaves the old program in
  // place.
  if (auto renamed = fs::rename(program, executable); !renamed) {
    // A folder made there meanwhile: the rename refuses to replace it.
    if (renamed.error().code == std::errc::is_a_directory) return refuse(folder_in_place());
    return refuse(io(renamed.error()));
  }
  (void)remove_dir(staging);
  return executable;
}

std::expected<stdfs::path, UpdateError> install(const Release& release,
                                                const stdfs::path& executable,
                                                std::string_view site) {
  // The address comes from the release; `site` is only named in the error.
  auto answer = net::read_bytes(net::download_request(release.url));
  if (!answer) {
    return std::unexpected(
        UpdateError{UpdateError::Unreachable{std::string(site), std::move(answer.error().text)}});
  }
  return install_archive(release, answer->body, executable);
}

// `args` must not include the program's own name, which is the form own_arguments returns.
std::expected<void, std::error_code> relaunch(const stdfs::path& program,
                                              const std::vector<std::string>& args) {
  platform::Command command;
  command.program = program;
  command.args = args;
  command.env = {{kRelaunchedVariable, "1"}};
  // The child is handed over for reaping, so this returns as soon as it has been spawned.
  platform::reap_in_background(TRY(platform::spawn(command)));
  return {};
}

}  // namespace orvik::update
