/*
 * Starts from four dots and overwrites each whose byte is printable, 32 to 126.
 */
#include "tovu_text/tag.h"

namespace tovu_text {

std::string Tag::to_string() const {
  std::string s(4, '.');
  for (std::size_t i = 0; i < 4; ++i) {
    if (bytes[i] >= 32 && bytes[i] <= 126) s[i] = static_cast<char>(bytes[i]);
  }
  return s;
}

}  // namespace tovu_text
