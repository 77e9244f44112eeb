/*
 * Turns each kind of instance store error into the sentence shown to the user, with one overload
 * per alternative of the variant.
 */
#include "instances/instance_error.h"

#include <fmt/format.h>

#include "format/format.h"
#include "platform/os_error.h"

namespace orvik::instances {

std::string InstanceError::message() const {
  struct Visitor {
    std::string operator()(const Exists& e) const {
      return fmt::format("There's an instance called \"{}\"", e.name);
    }
    std::string operator()(const NotFound& e) const {
      return fmt::format("no instance called \"{}\"", e.name);
    }
    std::string operator()(const NotAnInstance& e) const {
      return fmt::format("{} isn't an instance: {}", format::path_text(e.folder), e.error);
    }
    std::string operator()(const BadConfig& e) const {
      return fmt::format("bad instance.txt in \"{}\": {}", e.name, e.error);
    }
    std::string operator()(const Io& e) const {
      // The verb follows "couldn't" directly, so it has to be a phrase that fits there: "create
      // the folder" gives "couldn't create the folder", then the path and the reason.
      return fmt::format("couldn't {} {}: {}", e.verb, format::path_text(e.path),
                         platform::os_error_text(e.error));
    }
    std::string operator()(const NotUtf8Folder& e) const {
      return fmt::format("{} has a name that isn't UTF-8, which Orvik can't keep",
                         format::path_text(e.folder));
    }
    // Comes from a rename that couldn't be taken back, or from finish_rename failing to move the
    // backups. Both leave the journal in place, which the promise in this text depends on.
    std::string operator()(const BackupsLeftBehind& e) const {
      return fmt::format(
          "couldn't move the backups in {}: {}. Orvik finishes renaming \"{}\" to \"{}\" when it "
          "next starts",
          format::path_text(e.backups), platform::os_error_text(e.error), e.from, e.to);
    }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace orvik::instances
