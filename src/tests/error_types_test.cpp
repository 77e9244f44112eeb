// Every error the launcher's core reports becomes a notice the same way: error.message().

#include <concepts>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "build_paths.h"
#include "depot/depot_error.h"
#include "depot/fetch_error.h"
#include "depot/seed_folder.h"
#include "fs/files.h"
#include "gd/catalog_error.h"
#include "instances/existing_install.h"
#include "instances/instance_error.h"
#include "instances/save_backup.h"
#include "instances/save_swap_error.h"
#include "mods/geode_error.h"
#include "mods/mod_error.h"
#include "net/net_error.h"
#include "parse_error.h"
#include "platform/file_picker.h"
#include "update/update_error.h"

namespace orvik {
namespace {

// The argument is const, so message() has to be callable on a const error. same_as also asks for
// std::string by value: a std::string_view or a const std::string& fails it.
template <class E>
concept Reportable = requires(const E& e) {
  { e.message() } -> std::same_as<std::string>;
};

// The check happens at compile time, so a type without a fitting message() breaks the build before
// a test runs. #T puts the type's name, as written in the list, into the compiler's message.
#define ORVIK_REPORTABLE(T) static_assert(Reportable<T>, #T " has no message()")

ORVIK_REPORTABLE(ParseError);
ORVIK_REPORTABLE(fs::IoError);
ORVIK_REPORTABLE(net::NetError);
ORVIK_REPORTABLE(platform::PickError);
ORVIK_REPORTABLE(gd::CatalogError);
ORVIK_REPORTABLE(depot::DepotError);
ORVIK_REPORTABLE(depot::FetchError);
ORVIK_REPORTABLE(depot::SeedError);
ORVIK_REPORTABLE(instances::InstanceError);
ORVIK_REPORTABLE(instances::RecognizeError);
ORVIK_REPORTABLE(instances::SaveSwapError);
ORVIK_REPORTABLE(instances::save_backup::RestoreError);
ORVIK_REPORTABLE(mods::ModError);
ORVIK_REPORTABLE(mods::GeodeError);
ORVIK_REPORTABLE(update::UpdateError);

#undef ORVIK_REPORTABLE

// The names of the types above, which the scan below holds against the headers.
const std::set<std::string> kChecked = {
    "ParseError",    "IoError",    "NetError",   "PickError",     "CatalogError",
    "DepotError",    "FetchError", "SeedError",  "InstanceError", "RecognizeError",
    "SaveSwapError", "ModError",   "GeodeError", "UpdateError",   "RestoreError",
};

// Ties the two hand-kept lists to the source tree. A new error type in a core header fails here
// until its name is in kChecked, and it belongs in the ORVIK_REPORTABLE list too, since kChecked
// alone checks no message().
TEST(ErrorTypes, EveryErrorTypeOfTheCoreIsChecked) {
  namespace stdfs = std::filesystem;
  // A type at namespace level whose name ends in Error.
  const std::regex declared(R"(^(?:struct|class) (\w+Error) \{)");
  // Holds bare names without their namespace, so two types of the same name in different
  // namespaces count as one.
  std::set<std::string> found;
  const stdfs::path src = stdfs::path(ORVIK_SOURCE_DIR) / "src";
  for (const auto& e : stdfs::recursive_directory_iterator(src)) {
    // generic_string() separates with forward slashes on every platform, which the "ui/" and
    // "tests/" prefixes below rely on.
    const std::string rel = stdfs::relative(e.path(), src).generic_string();
    if (e.path().extension() != ".h" || rel.starts_with("ui/") || rel.starts_with("tests/")) {
      continue;
    }
    std::ifstream in(e.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      // Each line is searched by itself, so ^ means column one. A forward declaration, an indented
      // nested type, or one with a base class or final before its brace does not match.
      if (std::regex_search(line, m, declared)) found.insert(m[1]);
    }
  }
  // An empty scan would pass the loop below without checking anything. With at least as many names
  // found as listed, and each found name listed, the two sets must be equal.
  EXPECT_GE(found.size(), kChecked.size());
  for (const std::string& name : found) EXPECT_TRUE(kChecked.contains(name)) << name;
}

}  // namespace
}  // namespace orvik
