#pragma once

// Small shell scripts that stand in for outside programs in tests.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::testing {

// Writes an executable /bin/sh script. Closed before anything can run it, and never inherited
// by a child started meanwhile (which would make it "text file busy").
inline void write_script(const std::filesystem::path& path, std::string_view body) {
  std::string text = "#!/bin/sh\n";
  text += body;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return;
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
  ::chmod(path.c_str(), 0755);
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Wine ----

// What the scripted wine does for each kind of call, as shell lines; each ends the call
// (exit 0 when it falls through). "kill -9 $$" ends it with a signal.
struct WineScript {
  std::string wineboot = "mkdir -p \"$WINEPREFIX/drive_c\" && : > \"$WINEPREFIX/system.reg\"";
  std::string installer =
      "mkdir -p \"$WINEPREFIX/drive_c/Program Files (x86)/Steam\" && "
      ": > \"$WINEPREFIX/drive_c/Program Files (x86)/Steam/steam.exe\"";
  std::string reg_query = "";  // printed by "reg query"
  std::string reg_add = "";
  std::string steam = "";  // steam.exe, any arguments
  std::string game = "";   // ./GeometryDash.exe
  std::string wineserver = "";
};

// One call the stand-ins logged.
struct WineCall {
  std::string program;  // "wine" or "wineserver"
  std::string dir;
  std::string prefix;  // "-" when unset, as for the variables below
  std::string debug;
  std::string overrides;
  std::string app_id;
  std::string game_id;
  std::string streams;  // where standard input, output and error point, joined by spaces
  std::vector<std::string> args;
};

// A Wine laid out as a Wine build is: root/bin/wine and root/bin/wineserver (scripts that log
// every call to root/calls.log) and Wine's own userenv.dll under root/lib.
struct WineStandIn {
  std::filesystem::path root;

  std::filesystem::path wine() const { return root / "bin" / "wine"; }

  std::vector<WineCall> calls() const {
    std::vector<WineCall> calls;
    std::istringstream in(read_text(root / "calls.log"));
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::size_t at = 0;
      while (true) {
        std::size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      if (f.size() < 8) continue;
      WineCall c{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], {}};
      c.args.assign(f.begin() + 8, f.end());
      if (!c.args.empty() && c.args.back().empty()) c.args.pop_back();
      calls.push_back(std::move(c));
    }
    return calls;
  }
};

inline WineStandIn write_wine_stand_in(const std::filesystem::path& root,
                                       const WineScript& script = {}) {
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "lib/wine/x86_64-windows");
  std::ofstream(root / "lib/wine/x86_64-windows/userenv.dll", std::ios::binary)
      << "wine's own userenv";
  const std::string log_line =
      "v() { eval \"printf '%s' \\\"\\${$1--}\\\"\"; }\n"
      "streams=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
      "{ printf '%s\\t' \"$(basename \"$0\")\" \"$PWD\" \"$(v WINEPREFIX)\" \"$(v WINEDEBUG)\" "
      "\"$(v WINEDLLOVERRIDES)\" \"$(v SteamAppId)\" \"$(v SteamGameId)\" "
      "\"$streams\" \"$@\"; "
      "printf '\\n'; } >> \"" +
      (root / "calls.log").native() + "\"\n";
  write_script(root / "bin" / "wine", log_line +
                                          "case \"$1\" in\n"
                                          "  wineboot) " +
                                          script.wineboot +
                                          " ;;\n"
                                          "  'C:\\SteamSetup.exe') " +
                                          script.installer +
                                          " ;;\n"
                                          "  reg) if [ \"$2\" = query ]; then printf '%s' '" +
                                          script.reg_query + "'; else :; " +
                                          (script.reg_add.empty() ? "" : script.reg_add + ";") +
                                          " fi ;;\n"
                                          "  'C:\\Program Files (x86)\\Steam\\steam.exe') :; " +
                                          script.steam +
                                          " ;;\n"
                                          "  ./GeometryDash.exe) :; " +
                                          script.game +
                                          " ;;\n"
                                          "esac\n");
  write_script(root / "bin" / "wineserver", log_line + ":; " + script.wineserver + "\n");
  return WineStandIn{root};
}

}  // namespace orvik::testing
