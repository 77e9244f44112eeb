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

}  // namespace orvik::testing
