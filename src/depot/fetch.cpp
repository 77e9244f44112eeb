#include "depot/fetch.h"

#include <fmt/format.h>
#include <zip.h>

#include <cstdio>
#include <memory>

#include "common/try.h"
#include "format/zip_buffer.h"
#include "fs/files.h"
#include "net/request.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;

FetchError broken_zip(std::string error) {
  return {FetchError::BrokenZip{std::move(error)}};
}
FetchError save_failed(std::error_code ec) {
  return {FetchError::SaveFailed{ec}};
}

std::string zip_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

FetchError too_big(std::uint64_t cap) {
  return broken_zip(fmt::format("it unpacks to more than {} bytes", cap));
}
// Told apart from the count above: nothing was unpacked or written for it.
FetchError says_too_big(std::uint64_t declared, std::uint64_t cap) {
  return broken_zip(fmt::format("its {} is too large: it says {} bytes, more than {}", kDepotEntry,
                                declared, cap));
}

// The one entry we install, looked up by its exact name at the archive's root. Nothing else
// in the archive, and none of its paths, is ever used.
struct Entry {
  format::ZipArchive zip;
  format::ZipFile file;
};

std::expected<Entry, FetchError> open_entry(std::string_view archive, std::uint64_t cap) {
  format::ZipArchive zip = TRY(format::open_zip_buffer(archive), broken_zip);

  const std::string name(kDepotEntry);
  const zip_int64_t index = zip_name_locate(zip.get(), name.c_str(), ZIP_FL_ENC_RAW);
  if (index >= 0) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > cap) {
      return std::unexpected(says_too_big(stat.size, cap));
    }
  }
  format::ZipFile file(index < 0 ? nullptr
                                 : zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::unexpected(broken_zip(fmt::format("there's no {} in it", kDepotEntry)));
  return Entry{std::move(zip), std::move(file)};
}

// Unpacks the entry straight into the target, a piece at a time: the declared size may lie,
// so the cap is counted on what comes out.
std::expected<void, FetchError> unpack_entry(Entry entry, const fs::path& target, fs::perms mode,
                                             std::uint64_t cap) {
  std::optional<FetchError> fault;
  std::uint64_t unpacked = 0;
  const auto stop = [&](FetchError error) {
    fault = std::move(error);
    return std::unexpected(orvik::fs::error_with_text(std::errc::io_error, "unpacking stopped"));
  };
  const orvik::fs::Pieces pieces =
      [&](std::span<char> into) -> std::expected<std::size_t, orvik::fs::IoError> {
    const zip_int64_t n = zip_fread(entry.file.get(), into.data(), into.size());
    if (n < 0) return stop(broken_zip(zip_file_strerror(entry.file.get())));
    unpacked += static_cast<std::uint64_t>(n);
    if (unpacked > cap) return stop(too_big(cap));
    // Read to the end, which is where the entry's checksum is checked, before the program
    // takes its name.
    if (n == 0) {
      if (int code = zip_fclose(entry.file.release()); code != 0) {
        return stop(broken_zip(zip_text(code)));
      }
    }
    return static_cast<std::size_t>(n);
  };
  if (auto written = orvik::fs::write_atomic_from(target, pieces, ".part", mode); !written) {
    if (fault) return std::unexpected(std::move(*fault));
    return std::unexpected(save_failed(written.error().code));
  }
  return {};
}

}  // namespace

std::optional<std::string> depot_asset_name() {
#if defined(__APPLE__)
  constexpr std::string_view kOs = "macos";
#elif defined(__linux__)
  constexpr std::string_view kOs = "linux";
#else
  return std::nullopt;
#endif
#if defined(__x86_64__)
  constexpr std::string_view kProcessor = "x64";
#elif defined(__aarch64__)
  constexpr std::string_view kProcessor = "arm64";
#else
  return std::nullopt;
#endif
  return fmt::format("DepotDownloader-{}-{}.zip", kOs, kProcessor);
}

std::string depot_download_path(std::string_view asset) {
  return fmt::format("/SteamRE/DepotDownloader/releases/download/DepotDownloader_{}/{}",
                     kDepotVersion, asset);
}

std::expected<fs::path, FetchError> fetch_depot(const fs::path& tools_dir,
                                                const DepotSource& source) {
  const auto asset = depot_asset_name();
  if (!asset) return std::unexpected(FetchError{FetchError::NoBuild{}});

  // https only, certificates verified, redirects only to https: the request enforces all three.
  net::Request request =
      net::download_request(source.host + depot_download_path(*asset), kDepotArchiveCap);
  request.timeout = source.timeout;
  auto answer = net::read_bytes(request);
  if (!answer)
    return std::unexpected(FetchError{FetchError::DownloadFailed{answer.error().message()}});
  // Nothing vouches for the program but the transfer, so say where it really came from.
  const std::string line =
      fmt::format("Got DepotDownloader {} from {}", kDepotVersion, answer->address);
  if (source.log) {
    source.log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  return install_depot_archive(tools_dir, answer->body);
}

std::expected<fs::path, FetchError> install_depot_archive(const fs::path& tools_dir,
                                                          std::string_view archive,
                                                          std::uint64_t unpacked_cap) {
  Entry entry = TRY(open_entry(archive, unpacked_cap));

  TRY(orvik::fs::make_dirs(tools_dir),
      [](const orvik::fs::IoError& error) { return save_failed(error.code); });
  // Written as DepotDownloader.part-… and renamed over the older one: a half-written program
  // never has the final name.
  const fs::path target = tools_dir / kDepotEntry;
  const auto mode = fs::perms(0755);
  TRY(unpack_entry(std::move(entry), target, mode, unpacked_cap));
  // The mode given at creation passed through the user's mask.
  TRY(orvik::fs::set_mode(target, mode),
      [](const orvik::fs::IoError& error) { return save_failed(error.code); });
  return target;
}

}  // namespace orvik::depot
