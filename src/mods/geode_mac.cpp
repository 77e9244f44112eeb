#include "mods/geode_mac.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "format/text.h"
#include "fs/files.h"

// [SECTION] Inflating
// [SECTION] The xar package
// [SECTION] The cpio Payload
// [SECTION] The application bundle

namespace orvik::mods {
namespace {

namespace fs = std::filesystem;

// [SECTION] Inflating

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

enum class OverCap { Fails, Stops };

// One zlib (window_bits 15) or gzip (31) stream into at most `cap` bytes. `hint` is how much
// room to make at first; bytes after the stream's end are ignored.
std::expected<std::string, std::string> inflate_capped(std::string_view in, int window_bits,
                                                       std::uint64_t cap, OverCap over_cap,
                                                       std::uint64_t hint) {
  z_stream stream{};
  if (int code = inflateInit2(&stream, window_bits); code != Z_OK) {
    return std::unexpected(zlib_fault(stream, code));
  }
  std::unique_ptr<z_stream, InflateEnd> guard(&stream);

  std::string out;
  std::size_t used = 0;
  std::size_t room = static_cast<std::size_t>(std::clamp<std::uint64_t>(hint, 1 << 16, cap));
  const char* next_in = in.data();
  std::size_t left_in = in.size();
  while (true) {
    if (used == out.size()) {
      if (used >= cap) {
        if (over_cap == OverCap::Stops) break;
        return std::unexpected(fmt::format("it inflates to more than {} bytes", cap));
      }
      // Room for one byte past the cap shows whether the stream goes on beyond it.
      const std::size_t limit = static_cast<std::size_t>(cap) + (over_cap == OverCap::Fails);
      const std::size_t grown = std::min(limit, std::max(room, used * 2));
      out.resize_and_overwrite(grown, [](char*, std::size_t n) { return n; });
    }
    const uInt in_chunk = static_cast<uInt>(std::min<std::size_t>(left_in, 1u << 30));
    const uInt out_chunk = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next_in));
    stream.avail_in = in_chunk;
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = out_chunk;
    const int code = inflate(&stream, Z_NO_FLUSH);
    next_in += in_chunk - stream.avail_in;
    left_in -= in_chunk - stream.avail_in;
    used += out_chunk - stream.avail_out;
    if (code == Z_STREAM_END) break;
    if (code == Z_BUF_ERROR && left_in == 0 && stream.avail_out != 0) {
      return std::unexpected(zlib_fault(stream, Z_BUF_ERROR));
    }
    if (code != Z_OK && code != Z_BUF_ERROR) return std::unexpected(zlib_fault(stream, code));
  }
  if (over_cap == OverCap::Fails && used > cap) {
    return std::unexpected(fmt::format("it inflates to more than {} bytes", cap));
  }
  out.resize(std::min<std::size_t>(used, static_cast<std::size_t>(cap)));
  return out;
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

// The Payload's gzip trailer ends with the inflated size modulo 2^32: a good first guess at
// the room needed, never trusted beyond what the compressed bytes could hold.
std::uint64_t payload_hint(std::string_view gz) {
  if (gz.size() < 18) return 0;
  const std::uint64_t isize =
      static_cast<unsigned char>(gz[gz.size() - 4]) |
      static_cast<unsigned char>(gz[gz.size() - 3]) << 8 |
      static_cast<unsigned char>(gz[gz.size() - 2]) << 16 |
      static_cast<std::uint64_t>(static_cast<unsigned char>(gz[gz.size() - 1])) << 24;
  // Deflate expands at most about 1032 to 1.
  return std::min<std::uint64_t>(isize, gz.size() * 1032ull);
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

// [SECTION] The application bundle

constexpr std::array<std::string_view, 3> kLibraries = {"Geode.dylib", "GeodeBootstrapper.dylib",
                                                        "libfmod.dylib"};

GeodeError write_error(std::error_code ec) {
  return {GeodeError::Write{ec}};
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path frameworks_of(const fs::path& app) {
  return app / "Contents" / "Frameworks";
}
fs::path resources_of(const fs::path& app) {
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

std::expected<void, GeodeError> write_file(const fs::path& path, std::string_view bytes,
                                           fs::perms mode) {
  if (auto written = orvik::fs::write_atomic(path, bytes, ".orvik-partial", mode); !written) {
    return std::unexpected(write_error(written.error().code));
  }
  return {};
}

}  // namespace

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
  if (archive.size() < kCpioHeader) return std::nullopt;
  std::vector<PayloadFile> files;
  std::size_t at = 0;
  while (true) {
    const std::string_view header = archive.substr(at, kCpioHeader);
    if (!header.starts_with("070707")) return std::nullopt;
    auto mode = octal(header.substr(18, 6));
    auto name_size = octal(header.substr(59, 6));
    auto file_size = octal(header.substr(65, 11));
    if (!mode || !name_size || !file_size || *name_size == 0) return std::nullopt;

    const std::size_t name_at = at + kCpioHeader;
    const std::size_t left = archive.size() - name_at;
    if (*name_size - 1 > left) return std::nullopt;
    std::string name = format::lossy_utf8(archive.substr(name_at, *name_size - 1));
    if (name == "TRAILER!!!") return files;

    // The name's terminating byte may be missing at the very end; the data then can't fit.
    if (*name_size > left || *file_size > left - *name_size) return std::nullopt;
    const std::size_t data_at = name_at + static_cast<std::size_t>(*name_size);
    const std::string_view data = archive.substr(data_at, static_cast<std::size_t>(*file_size));
    if ((*mode & 0170000) == 0100000) {
      std::string_view shown = name;
      while (shown.starts_with("./")) shown.remove_prefix(2);
      files.push_back({std::string(shown), std::string(data)});
    }
    at = data_at + data.size();
    if (archive.size() - at < kCpioHeader) return std::nullopt;
  }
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

  auto toc = inflate_capped(package.substr(header_size, toc_size), 15, kTocCap, OverCap::Fails,
                            toc_size * 4);
  if (!toc) {
    return std::unexpected(installer_fault(fmt::format("has a broken file list: {}", toc.error())));
  }
  if (!format::is_utf8(*toc)) {
    return std::unexpected(installer_fault("has a broken file list: it isn't UTF-8 text"));
  }
  auto where = payload_location(*toc);
  if (!where) return std::unexpected(installer_fault("has no Payload"));
  const std::uint64_t room = package.size() - heap;
  if (where->offset > room || where->length > room - where->offset) {
    return std::unexpected(installer_fault("is cut short"));
  }
  const std::string_view gz = package.substr(heap + where->offset, where->length);

  auto payload = inflate_capped(gz, 31, payload_cap, OverCap::Stops, payload_hint(gz));
  if (!payload) {
    return std::unexpected(
        installer_fault(fmt::format("has a broken Payload: {}", payload.error())));
  }
  auto files = cpio_files(*payload);
  if (!files) return std::unexpected(installer_fault("has a broken Payload"));
  return std::move(*files);
}

std::expected<void, GeodeError> install_mac_geode(const fs::path& app, std::string_view package) {
  auto files = pkg_payload(package);
  if (!files) return std::unexpected(files.error());
  const fs::path frameworks = frameworks_of(app);
  const fs::path fmod = frameworks / "libfmod.dylib";
  const fs::path saved_fmod = frameworks / "restore_fmod.dylib";
  if (!is_regular(fmod) && !is_regular(saved_fmod)) {
    return std::unexpected(
        GeodeError{GeodeError::Unpack{"Geometry Dash.app has no libfmod.dylib"}});
  }
  std::array<const PayloadFile*, kLibraries.size()> libraries{};
  for (std::size_t i = 0; i < kLibraries.size(); ++i) {
    auto found = std::find_if(files->begin(), files->end(),
                              [&](const PayloadFile& f) { return f.name == kLibraries[i]; });
    if (found == files->end()) {
      return std::unexpected(
          GeodeError{GeodeError::Unpack{fmt::format("the installer has no {}", kLibraries[i])}});
    }
    libraries[i] = &*found;
  }

  // From here on the bundle changes. The game's own FMOD is moved aside only once, so a second
  // install never saves Geode's FMOD in its place.
  std::error_code ec;
  if (!exists_no_follow(saved_fmod)) {
    fs::rename(fmod, saved_fmod, ec);
    if (ec) return std::unexpected(write_error(ec));
    (void)format::fsync_dir(frameworks);
  }
  const auto executable = fs::perms(0755);
  for (std::size_t i = 0; i < kLibraries.size(); ++i) {
    const fs::path target = frameworks / kLibraries[i];
    if (auto written = write_file(target, libraries[i]->bytes, executable); !written)
      return written;
    // The mode given at creation passed through the process's mask.
    fs::permissions(target, executable, fs::perm_options::replace, ec);
    if (ec) return std::unexpected(write_error(ec));
  }

  const fs::path resources = resources_of(app);
  for (const PayloadFile& file : *files) {
    auto rest = top_level_resource(file.name);
    if (!rest) continue;
    fs::create_directories(resources, ec);
    if (ec) return std::unexpected(write_error(ec));
    if (auto written = write_file(resources / *rest, file.bytes, fs::perms(0644)); !written) {
      return written;
    }
  }
  return {};
}

std::expected<void, GeodeError> remove_mac_geode(const fs::path& app) {
  const fs::path frameworks = frameworks_of(app);
  const fs::path saved_fmod = frameworks / "restore_fmod.dylib";
  // Only an install the launcher made, which left the game's FMOD aside, is undone.
  if (!is_regular(saved_fmod)) return {};
  std::error_code ec;
  for (std::string_view library : kLibraries) {
    fs::remove(frameworks / library, ec);
    if (ec) return std::unexpected(write_error(ec));
  }
  fs::rename(saved_fmod, frameworks / "libfmod.dylib", ec);
  if (ec) return std::unexpected(write_error(ec));
  (void)format::fsync_dir(frameworks);
  fs::remove_all(resources_of(app), ec);
  if (ec) return std::unexpected(write_error(ec));
  return {};
}

}  // namespace orvik::mods
