/*
 * Describes a refused font as a small value: a kind and the details that go with it. The factory
 * functions fill in those details and leave the other fields neutral, so that comparing whole
 * errors works.
 */
#pragma once

#include <cstdint>
#include <string>

#include "tovu_text/tag.h"

namespace tovu_text {

// Why a font file was refused.
struct FontError {
  enum class Kind : std::uint8_t {
    NotAFont,
    FaceIndexOutOfRange,
    MissingTable,
    Truncated,
    Malformed,
    CffNotSupported,
  };

  Kind kind = Kind::NotAFont;
  Tag tag;                       // MissingTable, Truncated, Malformed
  // Not owned, so the text must outlive the error; Font::parse passes string literals.
  const char* reason = "";       // Malformed
  std::uint32_t index = 0;       // FaceIndexOutOfRange
  std::uint32_t face_count = 0;  // FaceIndexOutOfRange

  // Rests on the member defaults, so changing the default kind would change this error.
  static FontError not_a_font() { return {}; }
  static FontError face_index_out_of_range(std::uint32_t index, std::uint32_t count) {
    return {Kind::FaceIndexOutOfRange, {}, "", index, count};
  }
  static FontError missing_table(Tag t) { return {Kind::MissingTable, t, "", 0, 0}; }
  static FontError truncated(Tag t) { return {Kind::Truncated, t, "", 0, 0}; }
  static FontError malformed(Tag t, const char* why) { return {Kind::Malformed, t, why, 0, 0}; }
  static FontError cff_not_supported() { return {Kind::CffNotSupported, {}, "", 0, 0}; }

  std::string message() const;

  friend bool operator==(const FontError& a, const FontError& b);
};

}  // namespace tovu_text
