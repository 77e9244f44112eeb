/*
 * Turns a fetch failure into one line of text by visiting its variant with a lambda per
 * alternative, so a new alternative needs its own wording here before this compiles.
 */
#include "depot/fetch_error.h"

#include <fmt/format.h>

#include "common/overloaded.h"
#include "platform/os_error.h"

namespace orvik::depot {
std::string FetchError::message() const {
  return std::visit(
      common::Overloaded{
          [](const NoBuild&) { return std::string("no DepotDownloader build for this platform"); },
          [](const DownloadFailed& e) { return fmt::format("couldn't download it: {}", e.error); },
          [](const BrokenZip& e) { return fmt::format("its zip is broken: {}", e.error); },
          [](const SaveFailed& e) {
            // Only this kind stores a bare code, so its text is looked up here.
            return fmt::format("couldn't save it: {}", platform::os_error_text(e.error));
          },
      },
      kind);
}

}  // namespace orvik::depot
