#include "instances/save_swap_error.h"

#include <fmt/core.h>

namespace orvik::instances {

std::string SaveSwapError::message() const {
  using save_files::display;
  struct Visitor {
    std::string operator()(const Io& e) const {
      return fmt::format("couldn't {} {}: {}", e.verb, display(e.path), e.error.message());
    }
    std::string operator()(const Move& e) const {
      return fmt::format("couldn't move {} to {}: {}", display(e.from), display(e.to),
                         e.error.message());
    }
    std::string operator()(const Stranded& e) const {
      return fmt::format("couldn't move {} to {}: {}. Restart Orvik to put the saves back (see {})",
                         display(e.from), display(e.to), e.error.message(), display(e.lock_file));
    }
    std::string operator()(const Unexpected& e) const {
      return fmt::format("{}. Fix the saves by hand and delete {}", e.message,
                         display(e.lock_file));
    }
  };
  return std::visit(Visitor{}, kind);
}

}  // namespace orvik::instances
