#pragma once

#include <string>

namespace orvik::app::downloads {

// The Steam sign-in typed into the sign-in dialog. The password goes to DepotDownloader's
// input only: never into an argument, a log line, a notice or a file.
struct Credentials {
  std::string username;
  std::string password;
};

}  // namespace orvik::app::downloads
