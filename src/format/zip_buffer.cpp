/*
 * Opens a read-only libzip archive straight over the caller's bytes; the zero passed with them
 * leaves their ownership with the caller.
 */
#include "format/zip_buffer.h"

namespace orvik::format {

std::expected<ZipArchive, std::string> open_zip_buffer(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  ZipArchive zip(source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    // A source the archive did not take is still ours.
    if (source != nullptr) zip_source_free(source);
    // Copied out first, since zip_error_fini frees the message it points to.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(text));
  }
  zip_error_fini(&error);
  return zip;
}

}  // namespace orvik::format
