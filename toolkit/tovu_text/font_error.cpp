/*
 * Turns a font error into readable text and compares two errors. The text uses just the fields
 * that belong to the kind, while equality looks at every field.
 */
#include "tovu_text/font_error.h"

#include <fmt/format.h>

#include <cstring>

namespace tovu_text {

std::string FontError::message() const {
  switch (kind) {
    case Kind::NotAFont:
      return "not a TrueType or OpenType font";
    case Kind::FaceIndexOutOfRange:
      return fmt::format("face index {} out of range for a collection of {} faces", index,
                         face_count);
    case Kind::MissingTable:
      return fmt::format("missing required table {}", tag.to_string());
    case Kind::Truncated:
      return fmt::format("table {} is truncated", tag.to_string());
    case Kind::Malformed:
      return fmt::format("table {} is malformed: {}", tag.to_string(), reason);
    case Kind::CffNotSupported:
      return "CFF outlines are not supported yet";
  }
  // Reached only by a value outside the enumeration, since each kind returns above.
  return {};
}

bool operator==(const FontError& a, const FontError& b) {
  // Compares the characters, not the pointers, so neither reason may be null.
  return a.kind == b.kind && a.tag == b.tag && std::strcmp(a.reason, b.reason) == 0 &&
         a.index == b.index && a.face_count == b.face_count;
}

}  // namespace tovu_text
