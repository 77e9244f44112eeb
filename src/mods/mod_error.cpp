/*
 * Words a ModError for display by visiting its variant with one lambda per alternative, so a new
 * alternative needs its own lambda here to compile.
 */
#include "mods/mod_error.h"

#include <fmt/format.h>

#include "common/overloaded.h"
#include "format/json_depth.h"

namespace orvik::mods {

std::string ModError::message() const {
  // std::visit needs one return type from all the lambdas, hence the explicit std::string for the
  // fixed text. Io passes on the wrapped error's own message.
  return std::visit(
      common::Overloaded{
          [](const NotDll& e) { return fmt::format("{} isn't a .dll", e.file_name); },
          [](const NameTaken& e) { return fmt::format("There's a mod called {}", e.name); },
          [](const FileInTheWay& e) { return fmt::format("The game folder has {}", e.file_name); },
          [](const Unreadable& e) { return fmt::format("can't read {}", e.file_name); },
          [](const NestedTooDeep& e) {
            return fmt::format("can't read {}: it nests more than {} levels deep", e.file_name,
                               format::kJsonDepthLimit);
          },
          [](const MegaHackLoaderMissing&) { return std::string("Mega Hack's loader is missing"); },
          [](const Io& e) { return e.error.message(); },
      },
      kind);
}

}  // namespace orvik::mods
