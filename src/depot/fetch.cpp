#include "depot/fetch.h"

#include <fmt/format.h>
#include <zip.h>

#include <cstdio>
#include <memory>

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

// The one entry we install, looked up by its exact name at the archive's root. Nothing else
// in the archive, and none of its paths, is ever used.
std::expected<std::string, FetchError> read_entry(const std::string& archive) {
  auto opened = format::open_zip_buffer(archive);
  if (!opened) return std::unexpected(broken_zip(std::move(opened.error())));
  format::ZipArchive zip = std::move(*opened);

  const std::string name(kDepotEntry);
  const zip_int64_t index = zip_name_locate(zip.get(), name.c_str(), ZIP_FL_ENC_RAW);
  zip_file_t* file = index < 0 ? nullptr : zip_fopen_index(zip.get(), index, 0);
  if (file == nullptr) {
    return std::unexpected(broken_zip(fmt::format("there's no {} in it", kDepotEntry)));
  }

  // Read to the end, which is where the entry's checksum is checked.
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      std::string text = zip_file_strerror(file);
      zip_fclose(file);
      return std::unexpected(broken_zip(std::move(text)));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (int code = zip_fclose(file); code != 0) return std::unexpected(broken_zip(zip_text(code)));
  return bytes;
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

  auto program = read_entry(answer->body);
  if (!program) return std::unexpected(program.error());

  if (auto made = orvik::fs::make_dirs(tools_dir); !made) {
    return std::unexpected(save_failed(made.error().code));
  }
  // Written as DepotDownloader.part and renamed over the older one: a half-written program
  // never has the final name.
  const fs::path target = tools_dir / kDepotEntry;
  const auto mode = fs::perms(0755);
  if (auto written = orvik::fs::write_atomic(target, *program, ".part", mode); !written) {
    return std::unexpected(save_failed(written.error().code));
  }
  // The mode given at creation passed through the user's mask.
  if (auto set = orvik::fs::set_mode(target, mode); !set) {
    return std::unexpected(save_failed(set.error().code));
  }
  return target;
}

}  // namespace orvik::depot
