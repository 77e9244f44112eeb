#pragma once

#include <zip.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace orvik::format {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

// An archive read from bytes the caller keeps alive for as long as the archive; on failure,
// libzip's reason.
std::expected<ZipArchive, std::string> open_zip_buffer(std::string_view bytes);

}  // namespace orvik::format
