#include "depot/fetch_error.h"

#include <fmt/format.h>

#include "platform/os_error.h"

namespace orvik::depot {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

std::string FetchError::message() const {
  return std::visit(
      Overload{
          [](const NoBuild&) { return std::string("no DepotDownloader build for this platform"); },
          [](const DownloadFailed& e) { return fmt::format("couldn't download it: {}", e.error); },
          [](const BrokenZip& e) { return fmt::format("its zip is broken: {}", e.error); },
          [](const SaveFailed& e) {
            return fmt::format("couldn't save it: {}", platform::os_error_text(e.error));
          },
      },
      kind);
}

}  // namespace orvik::depot
