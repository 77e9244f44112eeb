#pragma once

#include <string>
#include <system_error>
#include <variant>

namespace orvik::depot {

// Why fetching DepotDownloader failed.
struct FetchError {
  struct NoBuild {};
  struct DownloadFailed {
    std::string error;  // the request's failure text
  };
  struct BrokenZip {
    std::string error;
  };
  struct SaveFailed {
    std::error_code error;
  };

  std::variant<NoBuild, DownloadFailed, BrokenZip, SaveFailed> kind;

  std::string message() const;
};

}  // namespace orvik::depot
