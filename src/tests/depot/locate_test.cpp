/*
 * Checks which path find_depot returns when the tool may sit in the tools folder, in a PATH folder
 * or at the place QVN_DEPOTDOWNLOADER names. Each case builds a fresh folder tree, sets both
 * variables through EnvVar, calls find_depot and compares the answer with a path under that tree.
 * The variables belong to the whole process, so they must be in place before the call, and EnvVar
 * puts them back when its scope ends. A second test covers symbolic links and an empty variable.
 */
#include "depot/locate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the test and puts the old value back.
class EnvVar {
 public:
  // The old value is copied into a string before set() runs, because the pointer from getenv may
  // stop being valid once setenv changes the environment.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // A variable that did not exist before leaves old_ empty, so this removes it again instead of
  // leaving it set to an empty string.
  ~EnvVar() { set(old_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Kept as a bare pointer, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Folders: tools, a, b, c. Files: relative paths under the root. Folders named like the
// tool stand where `dirs` says.
struct Case {
  const char* what;
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  std::optional<std::string> named;  // QVN_DEPOTDOWNLOADER, relative to the root
  std::optional<std::string> path;   // PATH, its folders relative to the root
  std::optional<std::string> found;  // relative to the root
};

TEST(FindDepot, SearchOrder) {
  // The rows pin the order: the variable, then the tools folder, then PATH from left to right. In
  // "PATH in its order" the lower-case file in b beats the capitalised one in c, so the folder
  // order counts before the preferred spelling, which decides within one folder.
  const Case cases[] = {
      {"nothing anywhere", {}, {}, std::nullopt, "a:b", std::nullopt},
      {"PATH unset", {"a/DepotDownloader"}, {}, std::nullopt, std::nullopt, std::nullopt},
      {"the tools folder",
       {"tools/DepotDownloader"},
       {},
       std::nullopt,
       "a",
       "tools/DepotDownloader"},
      {"tools wins over PATH",
       {"a/DepotDownloader", "tools/depotdownloader"},
       {},
       std::nullopt,
       "a",
       "tools/depotdownloader"},
      {"PATH in its order",
       {"b/depotdownloader", "c/DepotDownloader"},
       {},
       std::nullopt,
       "a:b:c",
       "b/depotdownloader"},
      {"capitalised name first",
       {"b/depotdownloader", "b/DepotDownloader"},
       {},
       std::nullopt,
       "b",
       "b/DepotDownloader"},
      {"a folder with the name is no file",
       {"tools/depotdownloader"},
       {"tools/DepotDownloader"},
       std::nullopt,
       "a",
       "tools/depotdownloader"},
      {"the variable wins",
       {"elsewhere/dd", "tools/DepotDownloader"},
       {},
       "elsewhere/dd",
       "a",
       "elsewhere/dd"},
      {"the variable naming a folder is ignored",
       {"a/DepotDownloader"},
       {"elsewhere"},
       "elsewhere",
       "a",
       "a/DepotDownloader"},
      {"the variable naming nothing is ignored",
       {"tools/DepotDownloader"},
       {},
       "missing/dd",
       "a",
       "tools/DepotDownloader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir root;
    for (const char* d : {"tools", "a", "b", "c"}) fs::create_directories(root / d);
    for (const auto& d : c.dirs) fs::create_directories(root / d);
    for (const auto& f : c.files) {
      fs::create_directories((root / f).parent_path());
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the search. It gets no execute bit, and the cases still expect it to be found.
      std::ofstream(root / f) << "#!/bin/sh\n";
    }
    // Stays empty when the case has no PATH, which makes EnvVar unset the variable rather than set
    // it to "".
    std::optional<std::string> path_list;
    if (c.path) {
      path_list = "";
      std::string_view rest = *c.path;
      // Puts the root before each folder: "a:b" becomes "<root>/a:<root>/b". On the last folder
      // find gives npos, so substr takes the remainder and rest becomes empty, which ends the
      // loop.
      while (!rest.empty()) {
        auto colon = rest.find(':');
        if (!path_list->empty()) *path_list += ':';
        *path_list += (root / std::string(rest.substr(0, colon))).string();
        rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
      }
    }
    EnvVar named("QVN_DEPOTDOWNLOADER",
                 c.named ? std::optional((root / *c.named).string()) : std::nullopt);
    EnvVar path("PATH", path_list);

    auto found = find_depot(root / "tools");
    if (c.found) {
      EXPECT_EQ(found, root / *c.found);
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

TEST(FindDepot, TheVariableFollowsLinksAndKeepsItsPath) {
  test_support::TempDir root;
  fs::create_directories(root / "tools");
  std::ofstream(root / "real") << "x";
  fs::create_symlink(root / "real", root / "link");
  fs::create_symlink(root / "gone", root / "dangling");
  // With PATH unset and the tools folder empty, a result can come from the variable alone.
  EnvVar path("PATH", std::nullopt);
  {
    EnvVar named("QVN_DEPOTDOWNLOADER", (root / "link").string());
    // The answer is the link's own path, not the file it points to.
    EXPECT_EQ(find_depot(root / "tools"), root / "link");
  }
  {
    EnvVar named("QVN_DEPOTDOWNLOADER", (root / "dangling").string());
    EXPECT_EQ(find_depot(root / "tools"), std::nullopt);
  }
  {
    // Set but empty counts as naming nothing, and the search goes on to find nothing.
    EnvVar named("QVN_DEPOTDOWNLOADER", "");
    EXPECT_EQ(find_depot(root / "tools"), std::nullopt);
  }
}

}  // namespace
}  // namespace orvik::depot
