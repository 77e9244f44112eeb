/*
 * Formats a catalog error as one line of text, in a layout chosen by the variant's alternative.
 */
#include "gd/catalog_error.h"

#include <fmt/format.h>

namespace orvik::gd {

std::string CatalogError::message() const {
  if (auto* e = std::get_if<Invalid>(&value)) {
    return fmt::format("Invalid {{ line_number: {}, reason: \"{}\" }}", e->line_number, e->reason);
  }
  // With two alternatives, whatever isn't Invalid must be Duplicate.
  const auto& d = std::get<Duplicate>(value);
  return fmt::format(
      "Duplicate {{ line_number: {}, first_line_number: {}, version: {}, platform: {} }}",
      d.line_number, d.first_line_number, d.version.debug(), debug_name(d.platform));
}

}  // namespace orvik::gd
