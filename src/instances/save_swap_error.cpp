/*
 * Turns each kind of save-swap failure into the sentence shown to the player. The variant is
 * visited with one overload per alternative, so adding a kind without a sentence here fails to
 * compile.
 */
#include "instances/save_swap_error.h"

#include <fmt/core.h>

#include "format/format.h"

namespace orvik::instances {

std::string SaveSwapError::message() const {
  using format::path_text;
  struct Visitor {
    std::string operator()(const Io& e) const {
      // The verb lands right after "couldn't", so it has to be a bare infinitive: "make" gives
      // "couldn't make <path>: <reason>".
      return fmt::format("couldn't {} {}: {}", e.verb, path_text(e.path), e.error.message());
    }
    std::string operator()(const Move& e) const {
      return fmt::format("couldn't move {} to {}: {}", path_text(e.from), path_text(e.to),
                         e.error.message());
    }
    std::string operator()(const Stranded& e) const {
      return fmt::format("couldn't move {} to {}: {}. Restart Orvik to put the saves back (see {})",
                         path_text(e.from), path_text(e.to), e.error.message(),
                         path_text(e.lock_file));
    }
    std::string operator()(const Unexpected& e) const {
      return fmt::format("{}. Fix the saves by hand and delete {}", e.message,
                         path_text(e.lock_file));
    }
  };
  return std::visit(Visitor{}, kind);
}

}  // namespace orvik::instances
