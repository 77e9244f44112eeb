#pragma once

// A real Wine with a prefix of its own, for the tests that load the launcher's Windows DLLs
// into small host programs. Making the prefix is the slow part: a test suite makes one and runs
// every case in it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "launch/wine/distribution.h"
#include "platform/process.h"
#include "test_support/temp_dir.h"

namespace orvik::testing {

class WinePrefix {
 public:
  WinePrefix() : wine_(launch::wine::find_on_path("wine")) {
    if (!wine_) return;
    std::filesystem::create_directories(prefix());
    // A server that stays up keeps Wine's services running between the hosts' runs, which
    // then take a fraction of a second each.
    run(wineserver("-p"));
    boot();
  }
  // Waits for the server to be gone before the folder goes: Wine names a prefix's server after
  // the folder's inode, and a new prefix given the same inode would meet the dying server.
  ~WinePrefix() {
    run(wineserver("-k"));
    run(wineserver("-w"));
  }
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // Empty when the prefix is ready, else what is wrong, for the test to fail with (never skip).
  std::string problem() const {
    if (!wine_) return "wine is not installed: run scripts/install-deps.sh";
    return booted_ ? "" : "wineboot failed: " + boot_failure_;
  }

  const std::filesystem::path& wine() const { return *wine_; }
  // A scratch folder next to the prefix, removed with it.
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path prefix() const { return dir_ / "prefix"; }

  // `wine` with args in the prefix: no debug output, no display, the given DLL overrides.
  platform::Command command(std::vector<std::string> args, std::string overrides) const {
    platform::Command c;
    c.program = wine_.value_or("wine");
    c.args = std::move(args);
    c.dir = dir_.path();
    c.env = {{"WINEPREFIX", prefix().native()},
             {"WINEDEBUG", "-all"},
             {"WINEDLLOVERRIDES", std::move(overrides)},
             {"DISPLAY", ""},
             {"WAYLAND_DISPLAY", ""}};
    c.in = c.out = c.err = platform::Stdio::Null;
    return c;
  }

  // Waits for the command with its streams on the null device: the persistent server keeps
  // whatever it inherits open for good.
  static bool run(const platform::Command& c) {
    auto child = platform::spawn(c);
    if (!child) return false;
    auto status = child->wait();
    return status && status->success();
  }

 private:
  // What Wine says goes to a file: its services inherit the stream and outlive wineboot, so a
  // pipe would never end. A failure then tells how wineboot ended and what Wine said.
  void boot() {
    const std::filesystem::path log = dir_ / "wineboot.log";
    platform::Command c = command({"wineboot", "-u"}, "mscoree,mshtml,winemenubuilder.exe=");
    c.args.insert(c.args.begin(), {"-c", "exec \"$0\" \"$@\" >\"$LOG\" 2>&1", c.program.native()});
    c.program = "/bin/sh";
    c.env.emplace_back("LOG", log.native());
    auto child = platform::spawn(c);
    if (!child) {
      boot_failure_ = child.error().message();
      return;
    }
    auto status = child->wait();
    booted_ = status && status->success();
    if (booted_) return;
    boot_failure_ = status ? status->to_string() : status.error().message();
    std::ifstream in(log);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    if (!said.empty()) {
      boot_failure_ +=
          "; Wine said: " + said.substr(said.size() - std::min<std::size_t>(said.size(), 2000));
    }
  }

  platform::Command wineserver(std::string flag) const {
    platform::Command c;
    c.program = wine_ ? wine_->parent_path() / "wineserver" : std::filesystem::path("wineserver");
    c.args = {std::move(flag)};
    c.env = {{"WINEPREFIX", prefix().native()}};
    c.in = c.out = c.err = platform::Stdio::Null;
    return c;
  }

  test_support::TempDir dir_;
  std::optional<std::filesystem::path> wine_;
  bool booted_ = false;
  std::string boot_failure_;
};

}  // namespace orvik::testing
