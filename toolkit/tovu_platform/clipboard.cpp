/*
 * Formats the in-window clipboard for debugging, keeping absent text distinct from empty text.
 */
#include "tovu_platform/clipboard.h"

#include <fmt/format.h>

namespace tovu_platform {

std::string NoClipboard::debug() const {
  if (!text_) return "NoClipboard { text: None }";
  return fmt::format("NoClipboard {{ text: Some({:?}) }}", *text_);
}

}  // namespace tovu_platform
