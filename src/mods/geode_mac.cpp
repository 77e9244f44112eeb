#include "mods/geode_mac.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "common/try.h"
#include "format/text.h"
#include "fs/files.h"

// [SECTION] Inflating
// [SECTION] The xar package
// [SECTION] The cpio Payload
// [SECTION] The application bundle

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;

// [SECTION] Inflating

constexpr std::size_t kInflatePiece = 64 * 1024;

std::string zlib_fault(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  switch (code) {
    case Z_MEM_ERROR:
      return "out of memory";
    case Z_BUF_ERROR:
      return "the compressed data is cut short";
    default:
      return fmt::format("zlib error {}", code);
  }
}

struct InflateEnd {
  void operator()(z_stream* s) const { inflateEnd(s); }
};

// One zlib (window_bits 15) or gzip (31) stream, handed to sink in pieces of at most 64 KiB,
// stopping after `cap` bytes. Bytes after the stream's end are ignored. The result is how many
// bytes the sink got.
template <class Sink>
std::expected<std::uint64_t, std::string> inflate_pieces(std::string_view in, int window_bits,
                                                         std::uint64_t cap, Sink&& sink) {
  z_stream stream{};
  if (int code = inflateInit2(&stream, window_bits); code != Z_OK) {
    return std::unexpected(zlib_fault(stream, code));
  }
  std::unique_ptr<z_stream, InflateEnd> guard(&stream);
  std::unique_ptr<char[]> piece(new char[kInflatePiece]);
  std::uint64_t total = 0;
  const char* next_in = in.data();
  std::size_t left_in = in.size();
  while (total < cap) {
    const uInt in_chunk = static_cast<uInt>(std::min<std::size_t>(left_in, 1u << 30));
    const uInt out_chunk = static_cast<uInt>(std::min<std::uint64_t>(kInflatePiece, cap - total));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next_in));
    stream.avail_in = in_chunk;
    stream.next_out = reinterpret_cast<Bytef*>(piece.get());
    stream.avail_out = out_chunk;
    const int code = inflate(&stream, Z_NO_FLUSH);
    next_in += in_chunk - stream.avail_in;
    left_in -= in_chunk - stream.avail_in;
    const std::size_t produced = out_chunk - stream.avail_out;
    total += produced;
    if (produced > 0) sink(std::string_view(piece.get(), produced));
    if (code == Z_STREAM_END) break;
    if (code == Z_BUF_ERROR && left_in == 0 && produced == 0) {
      return std::unexpected(zlib_fault(stream, Z_BUF_ERROR));
    }
    if (code != Z_OK && code != Z_BUF_ERROR) return std::unexpected(zlib_fault(stream, code));
  }
  return total;
}

// [SECTION] The xar package

std::uint64_t big_endian(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// A decimal tag value: white space around it, an optional "+", digits only, no overflow.
std::optional<std::uint64_t> decimal(std::string_view text) {
  text = format::trim_white_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

std::optional<std::uint64_t> tag_value(std::string_view element, std::string_view tag) {
  const std::string open = fmt::format("<{}>", tag);
  const auto at = element.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  const auto start = at + open.size();
  const auto end = element.find('<', start);
  if (end == std::string_view::npos) return std::nullopt;
  return decimal(element.substr(start, end - start));
}

GeodeError installer_fault(std::string_view fault) {
  return {GeodeError::Unpack{fmt::format("the installer {}", fault)}};
}

// [SECTION] The cpio Payload

constexpr std::size_t kCpioHeader = 76;

// An octal header field: an optional "+", then the digits 0 to 7 only.
std::optional<std::uint64_t> octal(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '7') return std::nullopt;
    if (v > (std::numeric_limits<std::uint64_t>::max() >> 3)) return std::nullopt;
    v = v << 3 | static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Reads an odc archive as it arrives, in pieces of any size, so that a Payload is never held
// whole beside its files. `limit` is the most the archive can hold: data that can't fit in it
// breaks the archive at once, before any room is made for it.
class CpioReader {
 public:
  explicit CpioReader(std::uint64_t limit) : limit_(limit) {}

  void feed(std::string_view bytes) {
    while (!bytes.empty() && stage_ != Stage::Done && stage_ != Stage::Broken) {
      if (stage_ == Stage::Data) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(data_left_, bytes.size()));
        if (keep_) files_.back().bytes.append(bytes.substr(0, n));
        consume(bytes, n);
        data_left_ -= n;
        if (data_left_ == 0) start(Stage::Header, kCpioHeader);
        continue;
      }
      const std::size_t n = std::min(wanted_ - pending_.size(), bytes.size());
      pending_.append(bytes.substr(0, n));
      consume(bytes, n);
      if (pending_.size() == wanted_) step();
    }
  }

  // The files, when the archive ended with its trailer.
  std::optional<std::vector<PayloadFile>> finish() {
    if (stage_ != Stage::Done) return std::nullopt;
    return std::move(files_);
  }

 private:
  enum class Stage { Header, Name, NameEnd, Data, Done, Broken };

  void consume(std::string_view& bytes, std::size_t n) {
    bytes.remove_prefix(n);
    position_ += n;
  }
  void start(Stage stage, std::size_t wanted) {
    stage_ = stage;
    wanted_ = wanted;
    pending_.clear();
  }
  bool fits(std::uint64_t size) const { return size <= limit_ - std::min(position_, limit_); }

  void step() {
    switch (stage_) {
      case Stage::Header: {
        const std::string_view h = pending_;
        auto mode = octal(h.substr(18, 6));
        auto name_size = octal(h.substr(59, 6));
        auto file_size = octal(h.substr(65, 11));
        if (!h.starts_with("070707") || !mode || !name_size || !file_size || *name_size == 0 ||
            !fits(*name_size - 1)) {
          stage_ = Stage::Broken;
          return;
        }
        mode_ = *mode;
        name_size_ = *name_size;
        file_size_ = *file_size;
        start(Stage::Name, static_cast<std::size_t>(name_size_ - 1));
        if (wanted_ == 0) step();
        return;
      }
      case Stage::Name:
        name_ = format::lossy_utf8(pending_);
        if (name_ == "TRAILER!!!") {
          stage_ = Stage::Done;
          return;
        }
        // The name's last byte and the data must both fit.
        if (!fits(1) || !fits(1 + file_size_)) {
          stage_ = Stage::Broken;
          return;
        }
        start(Stage::NameEnd, 1);
        return;
      case Stage::NameEnd: {
        keep_ = (mode_ & 0170000) == 0100000;
        if (keep_) {
          std::string_view shown = name_;
          while (shown.starts_with("./")) shown.remove_prefix(2);
          files_.push_back({std::string(shown), {}});
          files_.back().bytes.reserve(static_cast<std::size_t>(file_size_));
        }
        data_left_ = file_size_;
        if (data_left_ == 0) {
          start(Stage::Header, kCpioHeader);
        } else {
          stage_ = Stage::Data;
        }
        return;
      }
      default:
        return;
    }
  }

  const std::uint64_t limit_;
  Stage stage_ = Stage::Header;
  std::size_t wanted_ = kCpioHeader;
  std::string pending_;
  std::uint64_t position_ = 0;
  std::uint64_t mode_ = 0, name_size_ = 0, file_size_ = 0, data_left_ = 0;
  std::string name_;
  bool keep_ = false;
  std::vector<PayloadFile> files_;
};

// [SECTION] The application bundle

constexpr std::array<std::string_view, 3> kLibraries = {"Geode.dylib", "GeodeBootstrapper.dylib",
                                                        "libfmod.dylib"};

bool exists_no_follow(const stdfs::path& p) {
  std::error_code ec;
  return stdfs::exists(stdfs::symlink_status(p, ec));
}

stdfs::path frameworks_of(const stdfs::path& app) {
  return app / "Contents" / "Frameworks";
}
stdfs::path resources_of(const stdfs::path& app) {
  return app / "Contents" / "geode" / "resources" / "geode.loader";
}

// The rest of "resources/{rest}" when it names a file directly in that folder and is safe as a
// file name there.
std::optional<std::string_view> top_level_resource(std::string_view name) {
  if (!name.starts_with("resources/")) return std::nullopt;
  std::string_view rest = name.substr(10);
  // A zero byte would cut the name short when it reaches the system.
  if (rest.empty() || rest.starts_with('.') || rest.find('/') != std::string_view::npos ||
      rest.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return rest;
}

std::expected<void, GeodeError> write_file(const stdfs::path& path, std::string_view bytes,
                                           stdfs::perms mode) {
  TRY(fs::write_atomic(path, bytes, ".orvik-partial", mode), write_error);
  return {};
}

}  // namespace

std::expected<void, GeodeError> remove_if_present(const stdfs::path& file) {
  auto removed = fs::remove(file);
  if (!removed && removed.error().code != std::errc::no_such_file_or_directory) {
    return std::unexpected(write_error(std::move(removed).error()));
  }
  return {};
}

std::optional<PayloadLocation> payload_location(std::string_view toc) {
  const auto name = toc.find("<name>Payload</name>");
  if (name == std::string_view::npos) return std::nullopt;
  const auto start = toc.rfind("<file", name);
  if (start == std::string_view::npos) return std::nullopt;
  const auto end = toc.find("</file>", name);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view element = toc.substr(start, end - start);
  auto offset = tag_value(element, "offset");
  auto length = tag_value(element, "length");
  if (!offset || !length) return std::nullopt;
  return PayloadLocation{*offset, *length};
}

std::optional<std::vector<PayloadFile>> cpio_files(std::string_view archive) {
  CpioReader reader(archive.size());
  reader.feed(archive);
  return reader.finish();
}

std::expected<std::vector<PayloadFile>, GeodeError> pkg_payload(std::string_view package,
                                                                std::uint64_t payload_cap) {
  if (package.size() < 4 || !package.starts_with("xar!")) {
    return std::unexpected(installer_fault("isn't a xar archive"));
  }
  if (package.size() < 16) return std::unexpected(installer_fault("is cut short"));
  const std::uint64_t header_size = big_endian(package, 4, 2);
  const std::uint64_t toc_size = big_endian(package, 8, 8);
  // Both come from the package: compare without adding first.
  if (toc_size > package.size() || header_size > package.size() - toc_size) {
    return std::unexpected(installer_fault("is cut short"));
  }
  const std::uint64_t heap = header_size + toc_size;

  // One byte past the cap shows that the table goes on beyond it.
  std::string toc;
  auto toc_size_read = inflate_pieces(package.substr(header_size, toc_size), 15, kTocCap + 1,
                                      [&](std::string_view piece) { toc.append(piece); });
  if (!toc_size_read) {
    return std::unexpected(
        installer_fault(fmt::format("has a broken file list: {}", toc_size_read.error())));
  }
  if (toc.size() > kTocCap) {
    return std::unexpected(installer_fault(
        fmt::format("has a broken file list: it inflates to more than {} bytes", kTocCap)));
  }
  if (!format::is_utf8(toc)) {
    return std::unexpected(installer_fault("has a broken file list: it isn't UTF-8 text"));
  }
  auto where = payload_location(toc);
  if (!where) return std::unexpected(installer_fault("has no Payload"));
  const std::uint64_t room = package.size() - heap;
  if (where->offset > room || where->length > room - where->offset) {
    return std::unexpected(installer_fault("is cut short"));
  }
  const std::string_view gz = package.substr(heap + where->offset, where->length);

  // The cpio archive is read as it inflates; what lies past the cap is never produced.
  CpioReader reader(payload_cap);
  auto inflated =
      inflate_pieces(gz, 31, payload_cap, [&](std::string_view piece) { reader.feed(piece); });
  if (!inflated) {
    return std::unexpected(
        installer_fault(fmt::format("has a broken Payload: {}", inflated.error())));
  }
  auto files = reader.finish();
  if (!files) return std::unexpected(installer_fault("has a broken Payload"));
  return std::move(*files);
}

std::expected<void, GeodeError> install_mac_geode(const stdfs::path& app,
                                                  std::string_view package) {
  const auto files = TRY(pkg_payload(package));
  const stdfs::path frameworks = frameworks_of(app);
  const stdfs::path fmod = frameworks / "libfmod.dylib";
  const stdfs::path saved_fmod = frameworks / "restore_fmod.dylib";
  if (!orvik::fs::is_file(fmod) && !orvik::fs::is_file(saved_fmod)) {
    return std::unexpected(
        GeodeError{GeodeError::Unpack{"Geometry Dash.app has no libfmod.dylib"}});
  }
  std::array<const PayloadFile*, kLibraries.size()> libraries{};
  for (std::size_t i = 0; i < kLibraries.size(); ++i) {
    auto found = std::find_if(files.begin(), files.end(),
                              [&](const PayloadFile& f) { return f.name == kLibraries[i]; });
    if (found == files.end()) {
      return std::unexpected(
          GeodeError{GeodeError::Unpack{fmt::format("the installer has no {}", kLibraries[i])}});
    }
    libraries[i] = &*found;
  }

  // From here on the bundle changes. The game's own FMOD is moved aside only once, so a second
  // install never saves Geode's FMOD in its place.
  if (!exists_no_follow(saved_fmod)) TRY(fs::rename(fmod, saved_fmod), write_error);
  const auto executable = stdfs::perms(0755);
  for (std::size_t i = 0; i < kLibraries.size(); ++i) {
    const stdfs::path target = frameworks / kLibraries[i];
    TRY(write_file(target, libraries[i]->bytes, executable));
    // The mode given at creation passed through the process's mask.
    TRY(fs::set_mode(target, executable), write_error);
  }

  const stdfs::path resources = resources_of(app);
  for (const PayloadFile& file : files) {
    auto rest = top_level_resource(file.name);
    if (!rest) continue;
    TRY(fs::make_dirs(resources), write_error);
    TRY(write_file(resources / *rest, file.bytes, fs::kFileMode));
  }
  return {};
}

std::expected<void, GeodeError> remove_mac_geode(const stdfs::path& app) {
  const stdfs::path frameworks = frameworks_of(app);
  const stdfs::path saved_fmod = frameworks / "restore_fmod.dylib";
  // Only an install the launcher made, which left the game's FMOD aside, is undone.
  if (!orvik::fs::is_file(saved_fmod)) return {};
  for (std::string_view library : kLibraries) TRY(remove_if_present(frameworks / library));
  TRY(fs::rename(saved_fmod, frameworks / "libfmod.dylib"), write_error);
  TRY(fs::remove_all(resources_of(app)), write_error);
  return {};
}

}  // namespace orvik::mods
